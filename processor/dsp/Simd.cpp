/*
 * Chooses the vector level for the DSP kernels: the widest level the processor supports, capped by
 * a process-wide limit that is read from TARNWICK_SIMD on first use and replaced by setLimit.
 */
#include "Simd.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{
    Simd::Level limitFromEnvironment() noexcept
    {
        const auto* value = std::getenv ("TARNWICK_SIMD");

        if (value == nullptr)
            return Simd::avx512;

        if (std::strcmp (value, "baseline") == 0)
            return Simd::baseline;

        // Any other value, "avx512" or one it does not recognise, leaves the cap at the top level.
        return std::strcmp (value, "avx2") == 0 ? Simd::avx2 : Simd::avx512;
    }

    std::atomic<int>& limit()
    {
        static std::atomic<int> value{ limitFromEnvironment() };
        return value;
    }
} // namespace

Simd::Level Simd::highestSupported() noexcept
{
    if (__builtin_cpu_supports ("avx512f"))
        return avx512;

    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return avx2;

    return baseline;
}

Simd::Level Simd::current() noexcept
{
    // On an AVX2 machine under the default cap this gives min (1, 2), so avx2.
    return (Level) std::min ((int) highestSupported(), limit().load());
}

void Simd::setLimit (Level newLimit) noexcept
{
    limit().store (newLimit);
}
