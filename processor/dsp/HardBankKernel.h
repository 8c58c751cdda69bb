#pragma once

// The body of HardBankSse2.cpp, HardBankAvx2.cpp and HardBankAvx512.cpp. Each of them is
// compiled for its own instruction set, so no code of one may reach another through the
// linker: the template is static, and it uses GCC's vector extensions, which need no library
// header, rather than std:: or JUCE helpers. TptSection::step is instantiated once per width.

#include "HardBank.h"
#include "TptSection.h"

/** Runs the bank with vectors of doubles of one width (Doubles, a GCC vector type) and floats of
    the same number of lanes (Floats).
*/
template <typename Doubles, typename Floats>
static void runHardBank (HardBank::Lanes& bank, const float* inL, const float* inR, int n, double gain, float* const* outputs) noexcept
{
    constexpr int width = (int) (sizeof (Doubles) / sizeof (double));
    constexpr int groups = HardBank::lanes / width;

    // Loads and stores of the lanes go through memcpy, which compiles to unaligned moves, so
    // the lanes need no alignment. (Spills to the stack are the compiler's; CMakeLists.txt
    // keeps them safe on Windows.)
    const auto load = [] (const double* source)
    {
        Doubles v;
        __builtin_memcpy (&v, source, sizeof (v));
        return v;
    };

    const auto store = [] (double* destination, Doubles v)
    { __builtin_memcpy (destination, &v, sizeof (v)); };

    const auto gains = Doubles{} + gain;
    constexpr int sections = HardBank::sectionsPerLane;

    // A group of lanes at a time over the whole chunk, its states held in registers, with its
    // eight sections skewed by a sample each: at step t section s runs sample t - s on what
    // section s - 1 gave at step t - 1. The eight sections of a step are then independent and
    // overlap in the processor's pipelines instead of waiting on each other.
    for (int group = 0; group < groups; ++group)
    {
        const auto lane = group * width;
        Doubles g[sections], gPlusK[sections], h[sections], s1[sections], s2[sections], carried[sections];

        for (int s = 0; s < sections; ++s)
        {
            g[s] = load (&bank.g[s][lane]);
            gPlusK[s] = load (&bank.gPlusK[s][lane]);
            h[s] = load (&bank.h[s][lane]);
            s1[s] = load (&bank.s1[s][lane]);
            s2[s] = load (&bank.s2[s][lane]);
            carried[s] = Doubles{};
        }

        // With checked, only the sections whose sample lies in the chunk run (the skew's
        // first and last steps).
        const auto runStep = [&] (int t, bool checked)
        {
        // Downwards, so that each section takes its predecessor's output of the last step.
#pragma GCC unroll 8
            for (int s = sections - 1; s >= 0; --s)
            {
                const auto i = t - s;

                if (checked && (i < 0 || i >= n))
                    continue;

                // Zeroed only for clang's warning, which cannot see that the loop below fills it.
                Doubles x{};

                if (s == 0)
                    for (int k = 0; k < width; k += 2)
                    {
                        x[k] = (double) inL[i];
                        x[k + 1] = (double) inR[i];
                    }
                else
                    x = carried[s - 1];

                // Sections 0 to 3 pass their high-pass output on, sections 4 to 7 their low-pass.
                const auto out = TptSection::step (x, g[s], gPlusK[s], h[s], s1[s], s2[s]);
                carried[s] = s < sections / 2 ? out.highPass : out.lowPass;

                if (s == sections - 1)
                {
                    const auto y = __builtin_convertvector(carried[s] * gains, Floats);

                    for (int k = 0; k < width; ++k)
                        outputs[lane + k][i] = y[k];
                }
            }
        };

        int t = 0;

        for (; t < sections - 1; ++t)
            runStep (t, true);

        for (; t < n; ++t)
            runStep (t, false);

        for (; t < n + sections - 1; ++t)
            runStep (t, true);

        for (int s = 0; s < sections; ++s)
        {
            store (&bank.s1[s][lane], s1[s]);
            store (&bank.s2[s][lane], s2[s]);
        }
    }
}
