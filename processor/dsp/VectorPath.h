#pragma once

/** The widest vector instructions the audio path uses, chosen at run time from what the
    processor and the operating system support, never fixed at build time: the plug-in runs
    on any x86-64 processor. Each vector kernel looks up active() when it runs.
*/
namespace VectorPath
{
    enum Level
    {
        sse2 = 0,
        avx2 = 1,
        avx512 = 2
    };

    /** The widest level this machine runs. */
    Level supported() noexcept;

    /** The level in use: supported(), or less after limitTo(). */
    Level active() noexcept;

    /** Caps the level for the whole process (sse2 forces the baseline), so that tests and
        benchmarks can run every path the machine has.
    */
    void limitTo (Level level) noexcept;

    const char* name (Level level) noexcept;
} // namespace VectorPath
