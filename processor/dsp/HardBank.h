#pragma once

/** The Hard bank's inner loop: 16 bands of eight TPT sections for two channels, run as 32
    independent chains (lane = 2 band + channel), as many side by side as a vector holds. The loop
    is compiled once per vector width, each in its own file with its own instruction set and
    without fused multiply-add, so that every width does each lane's arithmetic exactly as
    TptSection::step does it alone and all give the same bits.
*/
namespace HardBank
{
    constexpr int lanes = 32;
    constexpr int sectionsPerLane = 8;

    /** Coefficients and states, lane by lane. */
    struct Lanes
    {
        double g[sectionsPerLane][lanes], gPlusK[sectionsPerLane][lanes], h[sectionsPerLane][lanes];
        double s1[sectionsPerLane][lanes], s2[sectionsPerLane][lanes];
    };

    /** Runs n samples: every even lane reads inL, every odd lane inR; sections 0 to 3 pass
        their high-pass output on, sections 4 to 7 their low-pass output, and the last one's
        output times gain, rounded to float, goes to outputs[lane][i].
    */
    using Kernel = void (*) (Lanes& bank, const float* inL, const float* inR, int n, double gain, float* const* outputs) noexcept;

    void runSse2 (Lanes&, const float*, const float*, int, double, float* const*) noexcept;
    void runAvx2 (Lanes&, const float*, const float*, int, double, float* const*) noexcept;
    void runAvx512 (Lanes&, const float*, const float*, int, double, float* const*) noexcept;
} // namespace HardBank
