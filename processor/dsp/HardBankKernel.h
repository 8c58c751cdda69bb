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

    // Loads and stores go through memcpy, which compiles to unaligned moves: nothing here
    // relies on the alignment of the lanes or of the stack.
    const auto load = [] (const double* source)
    {
        Doubles v;
        __builtin_memcpy (&v, source, sizeof (v));
        return v;
    };

    const auto store = [] (double* destination, Doubles v)
    { __builtin_memcpy (destination, &v, sizeof (v)); };

    const auto runSection = [&] (int s, int group, Doubles& x, bool passLowPass)
    {
        const auto lane = group * width;
        auto s1 = load (&bank.s1[s][lane]);
        auto s2 = load (&bank.s2[s][lane]);
        const auto out = TptSection::step (x, load (&bank.g[s][lane]), load (&bank.gPlusK[s][lane]), load (&bank.h[s][lane]), s1, s2);
        store (&bank.s1[s][lane], s1);
        store (&bank.s2[s][lane], s2);
        x = passLowPass ? out.lowPass : out.highPass;
    };

    const auto gains = Doubles{} + gain;

    for (int i = 0; i < n; ++i)
    {
        Doubles input;

        for (int lane = 0; lane < width; lane += 2)
        {
            input[lane] = (double) inL[i];
            input[lane + 1] = (double) inR[i];
        }

        Doubles x[HardBank::lanes * sizeof (double) / sizeof (Doubles)];

        for (auto& v : x)
            v = input;

        // Section by section across all groups, so that the groups' independent chains
        // overlap in the processor's pipelines.
        for (int s = 0; s < HardBank::sectionsPerLane / 2; ++s)
            for (int group = 0; group < groups; ++group)
                runSection (s, group, x[group], false);

        for (int s = HardBank::sectionsPerLane / 2; s < HardBank::sectionsPerLane; ++s)
            for (int group = 0; group < groups; ++group)
                runSection (s, group, x[group], true);

        for (int group = 0; group < groups; ++group)
        {
            const auto y = __builtin_convertvector(x[group] * gains, Floats);

            for (int lane = 0; lane < width; ++lane)
                outputs[group * width + lane][i] = y[lane];
        }
    }
}
