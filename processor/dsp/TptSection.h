#pragma once

/** One state-variable filter section in topology-preserving-transform form, in double precision,
    with separate integrator states for two channels.
*/
struct TptSection
{
    template <typename Value>
    struct Outputs
    {
        Value highPass, lowPass;
    };

    /** One sample through a section with corner tangent g, g + k already summed, and h, updating
        the two integrator states. Every caller goes through here, so all run the same operations:
        on doubles, or on vectors of them lane by lane.
    */
    template <typename Value>
    static Outputs<Value> step (Value x, Value g, Value gPlusK, Value h, Value& s1, Value& s2) noexcept
    {
        const auto hp = (x - gPlusK * s1 - s2) * h;
        const auto bp = g * hp + s1;
        s1 = g * hp + bp;
        const auto lp = g * bp + s2;
        s2 = g * bp + lp;
        return { hp, lp };
    }

    double g = 0.0; // tan (pi f / fs) of the corner f
    double k = 0.0; // damping, 1 / Q
    double h = 0.0; // 1 / ((g + k) g + 1)
    double s1[2]{};
    double s2[2]{};
};
