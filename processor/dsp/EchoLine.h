#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <memory_resource>
#include <vector>

/** A stereo fractional delay line with feedback, ping-pong routing and click-free delay changes.

    A delay change either glides the read position over `rampLength` steps, or, with `inKey`,
    crossfades from the old read position to the new one so that the pitch does not bend.
*/
class EchoLine
{
public:
    /** The left and right outputs of one step. */
    struct Frame
    {
        float left, right;
    };

    /** One channel's buffer, from whatever memory the owner hands to prepare. */
    using Channel = std::pmr::vector<float>;

    EchoLine() = default;

    /** Sizes the buffers for more than 1.1 s at this rate, taking them from `memory`, clears them
        and returns every delay to 0. Allocates: never call it while audio runs.
    */
    void prepare (double sampleRate, std::pmr::memory_resource* memory = std::pmr::get_default_resource());

    /** The length of each channel's buffer at this rate. */
    static int lengthFor (double sampleRate) noexcept;

    /** Asks for a new delay, clamped to the buffer; an unchanged target lets a running change go on. */
    void setTarget (float delaySamples, bool shouldCrossfade) noexcept;

    /** The channel's content `delay` samples before `writeIndex`: linear below 2 samples,
        4-point Hermite from 2 samples on.
    */
    float read (const Channel& channel, float delay) const noexcept;

    /** One step: advances the delay change, reads, writes the input plus the clamped feedback,
        and moves on by one sample.
    */
    Frame processSample (float inL, float inR, float feedbackGain) noexcept;

    /** Runs n steps in place over the two channels: the same result, sample for sample, as n
        calls of processSample, but while the read delays stay fixed (settled, or crossfading
        between two delays) whole runs are read and written at once.
    */
    void process (float* left, float* right, int n, float feedbackGain) noexcept;

    //==============================================================================
    std::vector<Channel> channels;

    // Reads made before the current sample is written can look no closer than this; they are
    // the ones that are fed back, so the loop never feeds a sample into itself.
    const float minReadDelay = 1.0f;

    int mask = 0;
    int writeIndex = 0;
    int rampLength = 0;
    int glideRemaining = 0;
    bool inKey = false;
    bool crossfading = false;
    bool pingPong = false;
    float currentDelay = 0.0f;
    float targetDelay = 0.0f;
    float glideStep = 0.0f;
    float readDelayA = 0.0f;
    float readDelayB = 0.0f;
    float fadePos = 0.0f;
    float fadeStep = 0.0f;

private:
    /** A crossfade from a to b at position mix. */
    static float fade (float a, float b, float mix) noexcept { return (b - a) * mix + a; }

    /** The read at delayA, faded towards the read at delayB by mix while it is above 0. */
    float readMixed (const Channel& channel, float delayA, float delayB, float mix) const noexcept
    {
        const auto a = read (channel, delayA);
        return mix > 0.0f ? fade (a, read (channel, delayB), mix) : a;
    }

    static float clampUnit (float s) noexcept { return s < -1.0f ? -1.0f : std::min (s, 1.0f); }

    /** Writes one step's input plus the clamped feedback of its early reads. With ping-pong
        the input goes to the left side alone and each side is fed back into the other.
    */
    void write (size_t index, float inL, float inR, float earlyL, float earlyR, float feedbackGain) noexcept
    {
        if (pingPong)
        {
            inL = (inL + inR) * 0.5f;
            inR = 0.0f;
        }

        const auto fedL = pingPong ? earlyR : earlyL;
        const auto fedR = pingPong ? earlyL : earlyR;
        channels[0][index] = feedbackGain > 0.0f ? clampUnit (fedL) * feedbackGain + inL : inL;
        channels[1][index] = feedbackGain > 0.0f ? clampUnit (fedR) * feedbackGain + inR : inR;
    }

    /** The 4-point Hermite interpolation between y0 and y1 at fraction t. */
    static float hermite (float ym1, float y0, float y1, float y2, float t) noexcept
    {
        const auto c1 = (y1 - ym1) * 0.5f;
        const auto c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
        const auto c3 = (y0 - y1) * 1.5f + (y2 - ym1) * 0.5f;
        return ((c3 * t + c2) * t + c1) * t + y0;
    }

    /** Runs up to n steps at once while the read delays stay fixed and long enough for the
        run's reads and writes to stay apart; returns how many it ran, 0 if none.
    */
    int processFixedReadRun (float* left, float* right, int n, float feedbackGain) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EchoLine)
};

//==============================================================================
inline float EchoLine::read (const Channel& channel, float delay) const noexcept
{
    // Formed in double so that a fractional delay keeps its precision at the far end of a
    // 2^18-sample buffer.
    const auto pos = (double) writeIndex - (double) delay;
    const auto i = (int) std::floor (pos);
    const auto t = (float) (pos - i);
    const auto at = [&] (int index)
    { return channel[(size_t) (index & mask)]; };

    const auto y0 = at (i);
    const auto y1 = at (i + 1);

    if (delay < 2.0f)
        return (y1 - y0) * t + y0;

    return hermite (at (i - 1), y0, y1, at (i + 2), t);
}

inline EchoLine::Frame EchoLine::processSample (float inL, float inR, float feedbackGain) noexcept
{
    float mix = 0.0f;

    if (inKey)
    {
        if (crossfading)
        {
            fadePos += fadeStep;

            if (fadePos >= 1.0f)
            {
                readDelayA = readDelayB;
                crossfading = false;
                fadePos = 0.0f;
            }
        }
        else if (readDelayA != targetDelay)
        {
            if (rampLength == 0)
            {
                readDelayA = targetDelay;
            }
            else
            {
                readDelayB = targetDelay;
                crossfading = true;
                fadeStep = 1.0f / (float) rampLength;
                fadePos = 0.0f;
            }
        }

        currentDelay = readDelayA;
        glideRemaining = 0;
        mix = crossfading ? fadePos : 0.0f;
    }
    else
    {
        if (glideRemaining == 0 && currentDelay != targetDelay)
        {
            if (rampLength == 0)
            {
                currentDelay = targetDelay;
            }
            else
            {
                glideRemaining = rampLength;
                glideStep = (targetDelay - currentDelay) / (float) rampLength;
            }
        }

        if (glideRemaining > 0)
        {
            currentDelay += glideStep;

            // The last step lands exactly on the target, whatever the rounding of the steps.
            if (--glideRemaining == 0)
                currentDelay = targetDelay;
        }

        readDelayA = currentDelay;
        crossfading = false;
    }

    const auto shortest = crossfading ? std::min (readDelayA, readDelayB) : readDelayA;
    const bool early = shortest >= minReadDelay;

    // The early reads are what is fed back; a late step without feedback needs none of them.
    float earlyL = 0.0f, earlyR = 0.0f;

    if (early || feedbackGain > 0.0f)
    {
        const auto earlyDelayA = std::max (minReadDelay, readDelayA);
        const auto earlyDelayB = std::max (minReadDelay, readDelayB);
        earlyL = readMixed (channels[0], earlyDelayA, earlyDelayB, mix);
        earlyR = readMixed (channels[1], earlyDelayA, earlyDelayB, mix);
    }

    // The late reads, if any, come after the write and see the current sample.
    write ((size_t) writeIndex, inL, inR, earlyL, earlyR, feedbackGain);

    const auto lateDelayA = std::max (0.0f, readDelayA);
    const auto lateDelayB = std::max (0.0f, readDelayB);
    const auto outL = early ? earlyL : readMixed (channels[0], lateDelayA, lateDelayB, mix);
    const auto outR = early ? earlyR : readMixed (channels[1], lateDelayA, lateDelayB, mix);

    writeIndex = (writeIndex + 1) & mask;
    return { outL, outR };
}
