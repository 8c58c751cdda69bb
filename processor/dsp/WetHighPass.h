#pragma once

#include <array>

/** The wet chain's second-order Butterworth high-pass (Q = 1/sqrt 2) for two channels.

    At a steady corner it runs the single-precision transposed direct form. A changed corner is
    not swapped in under that form's states, whose meaning depends on the coefficients and which
    ring at many times the signal level after a large jump; instead the states are carried over
    into a double-precision state-variable form, whose states are the band-pass and low-pass
    signals themselves, the corner glides there to the new value in geometric steps, and the
    states are carried back into the direct form at the new corner. Both forms realise the same
    filter, so nothing changes while the corner stands still.
*/
class WetHighPass
{
public:
    /** How long a corner change glides, in seconds. */
    static constexpr double glideSeconds = 0.01;

    /** Sets the corner at once and clears both channels' states. */
    void prepare (double sampleRate, float frequency) noexcept;

    /** Glides the corner to a new frequency from wherever it is now. */
    void setFrequency (float frequency) noexcept;

    /** Filters n samples of both channels in place. */
    void process (float* left, float* right, int n) noexcept;

    /** The direct form's coefficients in use at a steady corner: b0, b1, b2, a1, a2. */
    const std::array<float, 5>& getDirectCoefficients() const noexcept { return direct; }

    /** True while a corner change is still gliding. */
    bool isGliding() const noexcept { return glideRemaining > 0; }

private:
    /** The direct form's b0, b1, b2, a1, a2 (a0 is 1) for a corner at this rate. */
    static std::array<float, 5> directCoefficients (float frequency, double sampleRate) noexcept;
    static double cornerTangent (float frequency, double sampleRate) noexcept;

    void directToStateVariable() noexcept;
    void stateVariableToDirect() noexcept;

    double rate = 44100.0;
    int glideLength = 441;

    // The transposed direct form, in the arithmetic of juce::dsp::IIR::Filter<float>.
    std::array<float, 5> direct{};
    float directState[2][2]{};

    // The state-variable form: tangent of the corner, its step per sample while gliding, and
    // the integrator states of each channel.
    double g = 0.0, gTarget = 0.0, gRatio = 1.0;
    int glideRemaining = 0;
    double bandState[2]{}, lowState[2]{};
};
