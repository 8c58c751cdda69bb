#include "VectorPath.h"

#include <algorithm>
#include <atomic>

namespace VectorPath
{
    namespace
    {
        Level detect() noexcept
        {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
            // These checks include the operating system's support for the wider registers.
            // The explicit init makes them safe in a static initialiser.
            __builtin_cpu_init();

            if (__builtin_cpu_supports ("avx512f"))
                return avx512;

            if (__builtin_cpu_supports ("avx2"))
                return avx2;
#endif
            return sse2;
        }

        // Detected when the module loads, so the audio thread never meets a guarded static.
        const Level detected = detect();
        std::atomic<int> limit{ avx512 };
    } // namespace

    Level supported() noexcept { return detected; }

    Level active() noexcept { return (Level) std::min ((int) detected, limit.load (std::memory_order_relaxed)); }

    void limitTo (Level level) noexcept { limit.store (level); }

    const char* name (Level level) noexcept
    {
        switch (level)
        {
            case avx512:
                return "AVX-512";
            case avx2:
                return "AVX2";
            case sse2:
                break;
        }

        return "SSE2";
    }
} // namespace VectorPath
