#pragma once

/** One state-variable filter section in topology-preserving-transform form, in double precision,
    with separate integrator states for two channels.
*/
struct TptSection
{
    struct Outputs
    {
        double highPass, lowPass;
    };

    /** Runs one sample of channel c through the section. */
    Outputs process (double x, int c) noexcept
    {
        const auto hp = (x - (g + k) * s1[c] - s2[c]) * h;
        const auto bp = g * hp + s1[c];
        s1[c] = g * hp + bp;
        const auto lp = g * bp + s2[c];
        s2[c] = g * bp + lp;
        return { hp, lp };
    }

    double g = 0.0; // tan (pi f / fs) of the corner f
    double k = 0.0; // damping, 1 / Q
    double h = 0.0; // 1 / ((g + k) g + 1)
    double s1[2] {};
    double s2[2] {};
};
