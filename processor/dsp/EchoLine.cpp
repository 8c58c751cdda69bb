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
