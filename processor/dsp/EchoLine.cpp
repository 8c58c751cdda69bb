#include "EchoLine.h"

void EchoLine::prepare (double sampleRate)
{
    // At least 1.1 s at this rate plus headroom for the interpolator, rounded up to a power of
    // two so that every wrap is an AND with the mask.
    const auto required = 8 - (int) (sampleRate * -1.1);
    int length = 1;

    while (length < required)
        length *= 2;

    mask = length - 1;
    channels.assign (2, std::vector<float> ((size_t) length, 0.0f));

    writeIndex = 0;
    currentDelay = 0.0f;
    targetDelay = 0.0f;
    readDelayA = 0.0f;
    readDelayB = 0.0f;
    glideRemaining = 0;
    fadePos = 0.0f;
    crossfading = false;
}

void EchoLine::setTarget (float delaySamples, bool shouldCrossfade) noexcept
{
    inKey = shouldCrossfade;

    // The interpolator reads up to two samples beyond the delay, so the buffer keeps a margin.
    const auto clamped = delaySamples < 0.0f ? 0.0f : std::min (delaySamples, (float) (mask - 4));

    if (clamped != targetDelay)
    {
        targetDelay = clamped;
        glideRemaining = 0;
    }
}

//==============================================================================
void EchoLine::process (float* left, float* right, int n, float feedbackGain) noexcept
{
    for (int i = 0; i < n;)
    {
        if (const auto run = settledRunLength (n - i); run > 0)
        {
            processSettledRun (left + i, right + i, run, feedbackGain);
            i += run;
        }
        else
        {
            const auto out = processSample (left[i], right[i], feedbackGain);
            left[i] = out.left;
            right[i] = out.right;
            ++i;
        }
    }
}

int EchoLine::settledRunLength (int n) const noexcept
{
    // Settled: a step would change no delay and run no glide or fade.
    const bool settled = inKey ? (! crossfading && readDelayA == targetDelay)
                               : (glideRemaining == 0 && currentDelay == targetDelay);
    const auto delay = inKey ? readDelayA : currentDelay;

    // From 3 samples on every read is early and interpolated with the Hermite polynomial,
    // and a run of (int) delay - 2 steps reads only samples written before it began.
    if (! settled || ! (delay >= 3.0f))
        return 0;

    const auto length = mask + 1;
    const auto firstRead = (writeIndex + (int) std::floor (-(double) delay) - 1) & mask;

    // Neither the written nor the read stretch may wrap round the end of the buffer.
    return std::min ({ n, (int) delay - 2, length - writeIndex, length - firstRead - 3 });
}

void EchoLine::processSettledRun (float* left, float* right, int n, float feedbackGain) noexcept
{
    // Every step of the run reads at the same fractional position behind its write index, so
    // the interpolation fraction is fixed and the reads are contiguous: the steps reduce to
    // loops the compiler can vectorise, with each sample's arithmetic unchanged.
    const auto delay = inKey ? readDelayA : currentDelay;
    const auto pos = (double) writeIndex - (double) delay;
    const auto t = (float) (pos - std::floor (pos));
    const auto firstRead = ((int) std::floor (pos) - 1) & mask;

    constexpr int maxRun = 64;
    float early[2][maxRun];

    for (int done = 0; done < n; done += maxRun)
    {
        const auto count = std::min (maxRun, n - done);

        for (int c = 0; c < 2; ++c)
        {
            const auto* y = channels[(size_t) c].data() + firstRead + done;

            for (int i = 0; i < count; ++i)
                early[c][i] = hermite (y[i], y[i + 1], y[i + 2], y[i + 3], t);
        }

        auto* writtenL = channels[0].data() + writeIndex + done;
        auto* writtenR = channels[1].data() + writeIndex + done;
        auto* outL = left + done;
        auto* outR = right + done;

        for (int i = 0; i < count; ++i)
        {
            auto inL = outL[i], inR = outR[i];

            if (pingPong)
            {
                inL = (inL + inR) * 0.5f;
                inR = 0.0f;
            }

            const auto fedL = pingPong ? early[1][i] : early[0][i];
            const auto fedR = pingPong ? early[0][i] : early[1][i];
            writtenL[i] = feedbackGain > 0.0f ? clampUnit (fedL) * feedbackGain + inL : inL;
            writtenR[i] = feedbackGain > 0.0f ? clampUnit (fedR) * feedbackGain + inR : inR;
            outL[i] = early[0][i];
            outR[i] = early[1][i];
        }
    }

    writeIndex = (writeIndex + n) & mask;

    // What the steps would have left behind.
    if (inKey)
    {
        currentDelay = readDelayA;
        glideRemaining = 0;
    }
    else
    {
        readDelayA = currentDelay;
        crossfading = false;
    }
}
