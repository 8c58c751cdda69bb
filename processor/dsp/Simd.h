#pragma once

/** The vector instruction sets for which the DSP code has kernels of its own. Each kernel is
    chosen at run time from what the processor supports, so one build runs on every x86-64
    processor and still uses the widest vectors where they exist.
*/
namespace Simd
{
    enum Level
    {
        baseline = 0, // SSE2, which every x86-64 processor has
        avx2 = 1,     // AVX2 with fused multiply-add
        avx512 = 2    // AVX-512 F
    };

    /** The widest level that this processor runs. */
    Level highestSupported() noexcept;

    /** The level that kernels chosen from now on use: the highest supported one, lowered by
        setLimit() or by the environment variable TARNWICK_SIMD ("baseline", "avx2" or "avx512").
    */
    Level current() noexcept;

    /** Caps the level for kernels chosen from now on (by the next prepare); lets tests run every
        path that the machine has.
    */
    void setLimit (Level limit) noexcept;
} // namespace Simd
