#include "TarnwickProcessor.h"

namespace
{
    constexpr int numBands = CurveModel::numBands;

    bool isOn (const std::atomic<float>* parameter) { return parameter->load() > 0.5f; }
} // namespace

//==============================================================================
void TarnwickProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    maxBlockSize = juce::jmax (1, samplesPerBlock);

    splitter.prepare (currentSampleRate, maxBlockSize);

    const auto lineBytes = BufferArena::roomFor ((size_t) EchoLine::lengthFor (currentSampleRate) * sizeof (float));
    lineMemory.restart (2 * (numBands + 1) * lineBytes);

    for (auto& line : echoLines)
        line.prepare (currentSampleRate, &lineMemory);

    dryLine.prepare (currentSampleRate, &lineMemory);

    for (auto& buffer : bandBuffers)
        buffer.setSize (2, maxBlockSize);

    for (auto* bus : { &wetBus, &throughBus, &dryBus })
        bus->setSize (2, maxBlockSize);

    bypassScratch.setSize (std::max ({ 2, getTotalNumInputChannels(), getTotalNumOutputChannels() }), maxBlockSize);

    prepareWetChain();

    activeFilterMode = (int) filterParam->load();
    splitter.setMode (activeFilterMode);
    setLatencySamples (splitter.mode == BandSplitter::lineal ? splitter.latency : 0);
}

void TarnwickProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numIns = getTotalNumInputChannels();
    const auto numOuts = getTotalNumOutputChannels();
    const auto numSamples = buffer.getNumSamples();

    for (int channel = numIns; channel < numOuts; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (numIns == 0)
        return;

    const auto mode = (int) filterParam->load();

    if (mode != activeFilterMode)
    {
        splitter.setMode (mode);
        setLatencySamples (splitter.mode == BandSplitter::lineal ? splitter.latency : 0);
        activeFilterMode = mode;
    }

    //==============================================================================
    // Everything derived from parameters and curves is worked out once per block.
    const auto morphPosition = morphParam->load() / 100.0f * 7.0f;
    const auto slotIndex = std::min ((int) morphPosition, CurveModel::numSlots - 2);
    const auto slotFraction = morphPosition - (float) slotIndex;

    const auto morphedCurveValue = [this, slotIndex, slotFraction] (int curve, int band)
    {
        const auto a = curveSlots[slotIndex][curve][band].load();
        const auto b = curveSlots[slotIndex + 1][curve][band].load();
        return a + (b - a) * slotFraction;
    };

    const auto sampleRate = (float) currentSampleRate;
    const auto scale = scaleParam->load() / 100.0f;
    const bool tonal = isOn (tonalParam);
    const auto warpFactor = isOn (warpParam) ? 0.1f : 1.0f;

    float delaySamples[numBands], feedbackGains[numBands], leftGains[numBands], rightGains[numBands];

    for (int band = 0; band < numBands; ++band)
    {
        const auto e = morphedCurveValue (CurveModel::delayCurve, band);
        float seconds;

        if (tonal)
        {
            // The curve spans two octaves either side of C5 and Scale shifts by up to four
            // octaves more; the delay is the pitch's period.
            const auto semitones = (2.0f * e - 1.0f) * 24.0f + scale * 48.0f;
            seconds = (float) (1.0 / (523.2511 * std::pow (2.0, (double) semitones / 12.0)));
        }
        else
        {
            // A negative Scale reads the curve upside down.
            const auto v = scale >= 0.0f ? e : 1.0f - e;
            seconds = v * std::abs (scale) * warpFactor;
        }

        delaySamples[band] = std::max (std::floor (sampleRate * seconds + 0.001f), 1.0f);

        const auto u = 2.0f * morphedCurveValue (CurveModel::panCurve, band) - 1.0f;
        leftGains[band] = u < 0.0f ? 1.0f + u : 1.0f;
        rightGains[band] = u > 0.0f ? 1.0f - u : 1.0f;
    }

    const auto baseFeedback = feedbackParam->load() / 100.0f * 0.95f;
    const bool release = tonal && isOn (releaseParam);

    for (int band = 0; band < numBands; ++band)
    {
        // With Release every band loses the same factor per 0.1814 s, however short its period.
        feedbackGains[band] = release ? std::pow (baseFeedback, (delaySamples[band] / sampleRate) / 0.1814f)
                                      : baseFeedback;
    }

    const auto rampLength = std::max (0, (int) (sampleRate * (smoothingParam->load() / 1000.0f)));
    const bool pingPong = isOn (pingPongParam);
    const bool inKey = isOn (inKeyParam);

    for (int band = 0; band < numBands; ++band)
    {
        auto& line = echoLines[band];
        line.pingPong = pingPong;
        line.rampLength = rampLength;
        line.setTarget (delaySamples[band], inKey);
    }

    dryLine.setTarget (splitter.mode == BandSplitter::lineal ? (float) splitter.latency : 0.0f, false);

    const auto mixAmount = mixParam->load() / 100.0f;
    const auto outGain = juce::Decibels::decibelsToGain (outputParam->load());

    if (numSamples <= 0)
        return;

    //==============================================================================
    // The buses hold maxBlockSize samples, so longer host blocks run in chunks.
    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += maxBlockSize)
    {
        const auto chunkLength = std::min (numSamples - chunkStart, maxBlockSize);
        const auto* inputLeft = buffer.getReadPointer (0, chunkStart);
        const auto* inputRight = numIns >= 2 ? buffer.getReadPointer (1, chunkStart) : inputLeft;

        float peak = 0.0f;

        for (int i = 0; i < chunkLength; ++i)
            peak = std::max (peak, std::abs (inputLeft[i]));

        // The value goes first, so that a reader that sees the new index finds it in place.
        const auto historyIndex = levelHistoryIndex.load();
        levelHistory[historyIndex].store (peak);
        levelHistoryIndex.store ((historyIndex + 1) % CurveModel::levelHistorySize);

        dryBus.copyFrom (0, 0, inputLeft, chunkLength);
        dryBus.copyFrom (1, 0, inputRight, chunkLength);

        dryLine.process (dryBus.getWritePointer (0), dryBus.getWritePointer (1), chunkLength, 0.0f);

        splitter.process (inputLeft, inputRight, chunkLength, bandBuffers);

        wetBus.clear (0, chunkLength);
        throughBus.clear (0, chunkLength);

        for (int band = 0; band < numBands; ++band)
        {
            auto& bandBuffer = bandBuffers[band];

            if (bandState[band].load() == CurveModel::bandOff)
            {
                // An off band passes undelayed; its line stands still and resumes where it
                // stopped when the band comes back.
                for (int c = 0; c < 2; ++c)
                    throughBus.addFrom (c, 0, bandBuffer, c, 0, chunkLength);

                continue;
            }

            echoLines[band].process (bandBuffer.getWritePointer (0), bandBuffer.getWritePointer (1), chunkLength, feedbackGains[band]);
            wetBus.addFrom (0, 0, bandBuffer, 0, 0, chunkLength, leftGains[band]);
            wetBus.addFrom (1, 0, bandBuffer, 1, 0, chunkLength, rightGains[band]);
        }

        processWetChain (chunkLength);

        const auto* through = throughBus.getArrayOfReadPointers();
        const auto* wet = wetBus.getArrayOfReadPointers();
        const auto* dry = dryBus.getArrayOfReadPointers();

        const auto mixOutputSample = [&] (int c, int i)
        {
            return outGain * (mixAmount * (through[c][i] + wet[c][i]) + (1.0f - mixAmount) * dry[c][i]);
        };

        for (int channel = 0; channel < numOuts; ++channel)
        {
            auto* out = buffer.getWritePointer (channel, chunkStart);

            for (int i = 0; i < chunkLength; ++i)
                out[i] = numOuts == 1 ? 0.5f * (mixOutputSample (0, i) + mixOutputSample (1, i))
                                      : mixOutputSample (std::min (channel, 1), i);
        }
    }
}

void TarnwickProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // A host that compensates the reported latency still does so while the plug-in is bypassed,
    // so the input comes out through the dry line, delayed by that latency. The whole path keeps
    // running on a copy of the input: the echoes go on as if they were heard, and a switch either
    // way is a plain switch between two running signals, with no stale filter or line state.
    const auto numIns = getTotalNumInputChannels();
    const auto numOuts = getTotalNumOutputChannels();
    const auto numSamples = buffer.getNumSamples();
    const auto numPassed = std::min ({ numIns, numOuts, 2 });

    // In pieces of at most maxBlockSize, so that the dry bus holds each piece's delayed input.
    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        const auto length = std::min (maxBlockSize, numSamples - start);
        juce::AudioBuffer<float> piece (bypassScratch.getArrayOfWritePointers(), bypassScratch.getNumChannels(), length);

        for (int channel = 0; channel < numIns; ++channel)
            piece.copyFrom (channel, 0, buffer, channel, start, length);

        processBlock (piece, midi);

        for (int channel = 0; channel < numPassed; ++channel)
            buffer.copyFrom (channel, start, dryBus, channel, 0, length);
    }

    for (int channel = numPassed; channel < numOuts; ++channel)
        buffer.clear (channel, 0, numSamples);
}

//==============================================================================
void TarnwickProcessor::prepareWetChain()
{
    lastHp = hpParam->load();
    highPass.prepare (currentSampleRate, lastHp);
}

void TarnwickProcessor::processWetChain (int chunkLength)
{
    float* channels[2] = { wetBus.getWritePointer (0), wetBus.getWritePointer (1) };

    if (isOn (processingParam))
    {
        // An asymmetric soft clipper with a ripple; the offset keeps 0 at 0. The compiler would
        // fold tanhf (0.3f) with correct rounding, which the library's tanhf need not match in
        // the last bit; taken at run time the two cancel exactly.
        volatile float shift = 0.3f;
        const auto offset = std::tanh ((float) shift);

        for (auto* samples : channels)
            for (int i = 0; i < chunkLength; ++i)
            {
                const auto x = samples[i];
                samples[i] = (std::tanh (4.0f * x + 0.3f) - offset + std::sin (12.0f * x) * 0.15f) * 0.35147f;
            }
    }

    const auto hp = hpParam->load();

    if (hp != lastHp)
    {
        highPass.setFrequency (hp);
        lastHp = hp;
    }

    highPass.process (channels[0], channels[1], chunkLength);

    const auto width = widthParam->load() / 100.0f;

    if (width != 1.0f)
    {
        for (int i = 0; i < chunkLength; ++i)
        {
            const auto side = (channels[0][i] - channels[1][i]) * 0.5f * width;
            const auto mid = (channels[0][i] + channels[1][i]) * 0.5f;
            channels[0][i] = mid + side;
            channels[1][i] = mid - side;
        }
    }
}
