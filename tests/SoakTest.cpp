#include <gtest/gtest.h>

#include "processor/TarnwickProcessor.h"

#include <cmath>
#include <ctime>

namespace
{
    double soakMinutesPerMode()
    {
        const auto text = juce::SystemStats::getEnvironmentVariable ("TARNWICK_SOAK_MINUTES", "10");
        return juce::jmax (0.01, text.getDoubleValue());
    }

    double threadCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    /** Noise bursts, sines and clicks: enough variety to excite every band and feedback loop. */
    float testSignal (juce::Random& random, int64_t n, double rate)
    {
        const double t = (double) n / rate;
        const int section = (int) (t / 0.75) % 4;

        switch (section)
        {
            case 0:  return random.nextFloat() * 2.0f - 1.0f;
            case 1:  return (float) std::sin (2.0 * juce::MathConstants<double>::pi * (60.0 + 40.0 * t) * t);
            case 2:  return n % (int64_t) (rate * 0.05) == 0 ? 1.0f : 0.0f;
            default: return 0.0f;
        }
    }

    struct Run
    {
        double signalSecondsPerSample = 0.0;
        double silenceSecondsPerSample = 0.0;
    };

    const double sampleRates[] { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    const int blockSizes[] { 4096, 1, 333, 64, 1023, 7, 512, 2049 };
} // namespace

class Soak : public testing::TestWithParam<int>
{
};

// Minutes of audio with every other parameter automated at random, at every sample rate and at
// block sizes from 1 to 4096. Each segment ends in silence so that the feedback tails decay through
// the range where denormals would appear: the output must stay finite, bounded and normal, and the
// silent tails may not cost more than the music.
TEST_P (Soak, RandomAutomationStaysFiniteAndBounded)
{
    const int mode = GetParam();
    const double audioSeconds = soakMinutesPerMode() * 60.0;
    const int numSegments = 56; // every pairing of the 7 rates and 8 block sizes
    const double segmentSeconds = audioSeconds / numSegments;

    TarnwickProcessor processor;
    auto& params = processor.getParameters();
    auto* filter = processor.parameters.getParameter ("filter");
    juce::Random random (1000 + mode);

    double signalTime = 0.0, silenceTime = 0.0;
    int64_t signalSamples = 0, silenceSamples = 0;

    juce::AudioBuffer<float> storage (2, 4096);
    juce::MidiBuffer midi;
    float peak = 0.0f;

    for (int segment = 0; segment < numSegments; ++segment)
    {
        const double rate = sampleRates[segment % 7];
        const int maxBlock = blockSizes[segment % 8];
        // Single-sample blocks are costly per sample; a second of them is enough.
        const auto length = (int64_t) (rate * (maxBlock == 1 ? juce::jmin (1.0, segmentSeconds) : segmentSeconds));
        const auto silenceFrom = length * 3 / 4;

        filter->setValueNotifyingHost (filter->convertTo0to1 ((float) mode));
        processor.prepareToPlay (rate, maxBlock);

        for (int64_t n = 0; n < length;)
        {
            const int blockLength = (int) juce::jmin ((int64_t) (random.nextInt (4) == 0 ? 1 + random.nextInt (maxBlock) : maxBlock), length - n);
            const bool silent = n >= silenceFrom;

            for (int i = 0; i < blockLength; ++i)
            {
                const float x = silent ? 0.0f : testSignal (random, n + i, rate);
                storage.setSample (0, i, x);
                storage.setSample (1, i, x * 0.7f);
            }

            if (! silent && random.nextInt (8) == 0)
            {
                auto* param = params[1 + random.nextInt (params.size() - 1)];
                param->setValue (random.nextFloat());
            }

            juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), 2, blockLength);
            const double before = threadCpuSeconds();
            processor.processBlock (block, midi);
            const double spent = threadCpuSeconds() - before;

            (silent ? silenceTime : signalTime) += spent;
            (silent ? silenceSamples : signalSamples) += blockLength;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockLength; ++i)
                {
                    const float y = block.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (y)) << "segment " << segment << " sample " << n + i;
                    ASSERT_NE (std::fpclassify (y), FP_SUBNORMAL) << "segment " << segment << " sample " << n + i;
                    peak = juce::jmax (peak, std::abs (y));
                }

            n += blockLength;
        }
    }

    // Feedback is capped below 1, so the echoes of a full-scale input stay within a few hundred.
    EXPECT_LT (peak, 1000.0f);

    const double signalCost = signalTime / (double) juce::jmax ((int64_t) 1, signalSamples);
    const double silenceCost = silenceTime / (double) juce::jmax ((int64_t) 1, silenceSamples);
    RecordProperty ("peak", std::to_string (peak));
    RecordProperty ("nsPerSampleSignal", std::to_string (signalCost * 1.0e9));
    RecordProperty ("nsPerSampleSilence", std::to_string (silenceCost * 1.0e9));
    std::printf ("mode %d: peak %.3f, %.1f ns per sample with signal, %.1f ns in silent tails\n",
                 mode, (double) peak, signalCost * 1.0e9, silenceCost * 1.0e9);

    // Denormals in a feedback loop slow the tails by ten times or more; a factor of three leaves
    // room for a busy machine without letting that through.
    EXPECT_LT (silenceCost, signalCost * 3.0);
}

INSTANTIATE_TEST_SUITE_P (FilterModes, Soak, testing::Values (0, 1, 2), [] (const auto& info) { return juce::String (juce::StringArray { "Soft", "Hard", "Lineal" }[info.param]).toStdString(); });
