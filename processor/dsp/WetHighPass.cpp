#include "WetHighPass.h"

#include "TptSection.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double damping = 1.4142135623730951; // 1 / Q of a Butterworth pair
} // namespace

std::array<float, 5> WetHighPass::directCoefficients (float frequency, double sampleRate) noexcept
{
    // Below 22.2 kHz the "hp" range reaches the Nyquist frequency, where the tangent turns
    // negative and the filter unstable; the corner stays at 0.45 fs there, as the Hard bank's
    // low-pass corners do.
    const auto corner = std::min (frequency, 0.45f * (float) sampleRate);

    const auto c = std::tan (corner * 3.1415927f / (float) sampleRate);
    const auto d = 1.0f / ((c * 1.4142135f + 1.0f) + c * c);
    auto a1 = (d + d) * (c * c - 1.0f);
    const auto a2 = ((1.0f - c * 1.4142135f) + c * c) * d;

    // For a corner far below the rate (10 Hz at 192 kHz and above) rounding to single precision
    // can put a pole on or just outside the unit circle at z = 1, where rounding noise would
    // grow without bound. Moving a1 towards 0 by the fewest steps of its last bit brings the
    // pole inside again; every other design is left exactly as computed.
    while (1.0 + (double) a1 + (double) a2 <= 0.0)
        a1 = std::nextafter (a1, 0.0f);

    return { d, -2.0f * d, d, a1, a2 };
}

double WetHighPass::cornerTangent (float frequency, double sampleRate) noexcept
{
    const auto corner = std::min ((double) frequency, 0.45 * sampleRate);
    return std::tan (corner * 3.141592653589793 / sampleRate);
}

void WetHighPass::prepare (double sampleRate, float frequency) noexcept
{
    rate = sampleRate;
    glideLength = std::max (1, (int) std::lround (glideSeconds * sampleRate));

    direct = directCoefficients (frequency, sampleRate);
    g = gTarget = cornerTangent (frequency, sampleRate);
    gRatio = 1.0;
    glideRemaining = 0;

    for (int c = 0; c < 2; ++c)
    {
        directState[c][0] = directState[c][1] = 0.0f;
        bandState[c] = lowState[c] = 0.0;
    }
}

void WetHighPass::setFrequency (float frequency) noexcept
{
    if (glideRemaining == 0)
        directToStateVariable();

    direct = directCoefficients (frequency, rate);
    gTarget = cornerTangent (frequency, rate);
    glideRemaining = glideLength;
    gRatio = std::pow (gTarget / g, 1.0 / glideLength);
}

void WetHighPass::process (float* left, float* right, int n) noexcept
{
    float* channels[2] = { left, right };
    int i = 0;

    for (; i < n && glideRemaining > 0; ++i)
    {
        // The last step lands on the target exactly, whatever the rounding of the steps.
        g = --glideRemaining == 0 ? gTarget : g * gRatio;
        const auto h = 1.0 / ((g + damping) * g + 1.0);

        for (int c = 0; c < 2; ++c)
            channels[c][i] = (float) TptSection::step<double> (channels[c][i], g, g + damping, h, bandState[c], lowState[c]).highPass;

        if (glideRemaining == 0)
            stateVariableToDirect();
    }

    for (int c = 0; c < 2; ++c)
    {
        auto* samples = channels[c];
        auto& s = directState[c];

        // Written as juce::dsp::IIR::Filter<float>::processSample writes it, so that a steady
        // corner gives the same bits as that filter.
        for (int j = i; j < n; ++j)
        {
            const auto input = samples[j];
            const auto output = (direct[0] * input) + s[0];
            s[0] = (direct[1] * input) - (direct[3] * output) + s[1];
            s[1] = (direct[2] * input) - (direct[4] * output);
            samples[j] = output;
        }
    }
}

// Both forms hold a two-dimensional state, fixed by the first two outputs the filter would give
// with no further input. The direct form gives s0 and then s1 - a1 s0; the state-variable form
// is stepped with silence below, which for the reverse direction is solved for its states.
void WetHighPass::directToStateVariable() noexcept
{
    const auto h = 1.0 / ((g + damping) * g + 1.0);

    for (int c = 0; c < 2; ++c)
    {
        const double y0 = directState[c][0];
        const double y1 = (double) directState[c][1] - (double) direct[3] * y0;

        bandState[c] = (y0 - y1) / (2.0 * g * h) - (2.0 * g + damping) * y0;
        lowState[c] = -y0 / h - (g + damping) * bandState[c];
    }
}

void WetHighPass::stateVariableToDirect() noexcept
{
    const auto h = 1.0 / ((g + damping) * g + 1.0);

    for (int c = 0; c < 2; ++c)
    {
        auto band = bandState[c], low = lowState[c];
        const auto y0 = TptSection::step (0.0, g, g + damping, h, band, low).highPass;
        const auto y1 = TptSection::step (0.0, g, g + damping, h, band, low).highPass;

        directState[c][0] = (float) y0;
        directState[c][1] = (float) (y1 + (double) direct[3] * y0);
    }
}
