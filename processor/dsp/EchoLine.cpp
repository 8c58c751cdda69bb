#include "EchoLine.h"

int EchoLine::lengthFor (double sampleRate) noexcept
{
    // At least 1.1 s at this rate plus headroom for the interpolator, rounded up to a power of
    // two so that every wrap is an AND with the mask.
    const auto required = 8 - (int) (sampleRate * -1.1);
    int length = 1;

    while (length < required)
        length *= 2;

    return length;
}

void EchoLine::prepare (double sampleRate, std::pmr::memory_resource* memory)
{
    const auto length = lengthFor (sampleRate);
    mask = length - 1;

    // Made afresh each time, since the owner may have handed the same memory out anew.
    channels.clear();

    for (int c = 0; c < 2; ++c)
        channels.emplace_back ((size_t) length, 0.0f, memory);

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
        if (const auto done = processFixedReadRun (left + i, right + i, n - i, feedbackGain); done > 0)
        {
            i += done;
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

int EchoLine::processFixedReadRun (float* left, float* right, int n, float feedbackGain) noexcept
{
    // Runs of steps whose read delays stay put: a settled line, or a crossfade between two
    // delays short of its last step. Every step of such a run reads at the same fractional
    // positions behind its write index, so the interpolation fractions are fixed and the reads
    // contiguous, and the steps reduce to loops the compiler can vectorise, with each sample's
    // arithmetic unchanged.
    const bool fading = inKey && crossfading;
    const bool settled = inKey ? (! crossfading && readDelayA == targetDelay)
                               : (glideRemaining == 0 && currentDelay == targetDelay);
    const float delays[2] = { inKey ? readDelayA : currentDelay, readDelayB };
    const auto shortest = fading ? std::min (delays[0], delays[1]) : delays[0];

    // From 3 samples on every read is early and interpolated with the Hermite polynomial, and
    // a run of (int) delay - 2 steps reads only samples written before it began.
    if (! (settled || fading) || ! (shortest >= 3.0f))
        return 0;

    const auto length = mask + 1;
    const auto reads = fading ? 2 : 1;
    float fractions[2];
    int firstReads[2];
    auto run = std::min ({ n, (int) shortest - 2, length - writeIndex });

    for (int r = 0; r < reads; ++r)
    {
        const auto pos = (double) writeIndex - (double) delays[r];
        fractions[r] = (float) (pos - std::floor (pos));
        firstReads[r] = ((int) std::floor (pos) - 1) & mask;

        // Neither the written nor a read stretch may wrap round the end of the buffer.
        run = std::min (run, length - firstReads[r] - 3);
    }

    constexpr int maxChunk = 64;
    float early[2][2][maxChunk], mixes[maxChunk];
    int done = 0;

    while (done < run)
    {
        auto count = std::min (maxChunk, run - done);

        // The fade's position, summed step by step as the steps do; the run stops before the
        // step on which it reaches 1, which swaps the delays.
        for (int i = 0; i < count; ++i)
        {
            const auto position = fading ? fadePos + fadeStep : 0.0f;

            if (position >= 1.0f)
            {
                count = i;
                run = done + i;
                break;
            }

            fadePos = fading ? position : fadePos;
            mixes[i] = position;
        }

        for (int r = 0; r < reads; ++r)
            for (int c = 0; c < 2; ++c)
            {
                const auto* y = channels[(size_t) c].data() + firstReads[r] + done;

                for (int i = 0; i < count; ++i)
                    early[r][c][i] = hermite (y[i], y[i + 1], y[i + 2], y[i + 3], fractions[r]);
            }

        if (fading)
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < count; ++i)
                    early[0][c][i] = mixes[i] > 0.0f ? fade (early[0][c][i], early[1][c][i], mixes[i]) : early[0][c][i];

        auto* outL = left + done;
        auto* outR = right + done;

        for (int i = 0; i < count; ++i)
        {
            write ((size_t) (writeIndex + done + i), outL[i], outR[i], early[0][0][i], early[0][1][i], feedbackGain);
            outL[i] = early[0][0][i];
            outR[i] = early[0][1][i];
        }

        done += count;
    }

    writeIndex = (writeIndex + done) & mask;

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

    return done;
}
