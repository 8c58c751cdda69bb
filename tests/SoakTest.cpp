#include <gtest/gtest.h>

#include "processor/TarnwickProcessor.h"

#include <cmath>
#include <ctime>
#include <tuple>

namespace
{
    double soakMinutesPerMode()
    {
        const auto text = juce::SystemStats::getEnvironmentVariable ("TARNWICK_SOAK_MINUTES", "10");
        return juce::jmax (0.01, text.getDoubleValue());
    }

    double threadCpuSeconds()
    {
        timespec t{};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    /** Noise bursts, sweeps and clicks: enough variety to excite every band and feedback loop. */
    float testSignal (juce::Random& random, int64_t n, double rate)
    {
        const double t = (double) n / rate;

        switch ((int) (t / 0.75) % 4)
        {
            case 0:
                return random.nextFloat() * 2.0f - 1.0f;
            case 1:
                return (float) std::sin (2.0 * juce::MathConstants<double>::pi * (60.0 + 40.0 * t) * t);
            case 2:
                return n % (int64_t) (rate * 0.05) == 0 ? 1.0f : 0.0f;
            default:
                return 0.0f;
        }
    }

    const char* const modeNames[]{ "Soft", "Hard", "Lineal" };
    const double sampleRates[]{ 192000.0, 176400.0, 96000.0, 88200.0, 48000.0, 44100.0, 22050.0 };
    const int blockSizes[]{ 4096, 1, 333, 64, 1023, 7, 512, 2049 };

    // Single-sample blocks cost ten times as much per sample as the others; a second of them at
    // each rate is enough, and the other block sizes share the rest of the minutes.
    constexpr double singleSampleSeconds = 1.0;
} // namespace

// The minutes of each filter mode are spread over its sample rates, one test each, so that CTest
// can run them side by side; the Lineal bank at the high rates takes most of the time.
class Soak : public testing::TestWithParam<std::tuple<int, double>>
{
};

// Audio with every other parameter automated at random, as a host's automation arrives, at block
// sizes from 1 to 4096. Each block size's run ends in silence so that the feedback tails decay
// through the range where denormals would appear: the output must stay finite, bounded and
// normal, and the silent tails may not cost more than the music.
TEST_P (Soak, RandomAutomationStaysFiniteAndBounded)
{
    const auto [mode, rate] = GetParam();
    const double audioSeconds = soakMinutesPerMode() * 60.0 / (double) std::size (sampleRates);
    const double oneSampleSeconds = juce::jmin (singleSampleSeconds, audioSeconds / (double) std::size (blockSizes));
    const double otherSeconds = (audioSeconds - oneSampleSeconds) / (double) (std::size (blockSizes) - 1);

    TarnwickProcessor processor;
    auto& params = processor.getParameters();
    auto* filter = processor.parameters.getParameter ("filter");
    filter->setValueNotifyingHost (filter->convertTo0to1 ((float) mode));
    juce::Random random (1000 + mode * 10 + (int) (rate / 1000.0));

    double signalTime = 0.0, silenceTime = 0.0;
    int64_t signalSamples = 0, silenceSamples = 0;

    juce::AudioBuffer<float> storage (2, 4096);
    juce::MidiBuffer midi;
    float peak = 0.0f;

    for (const auto maxBlock : blockSizes)
    {
        const auto length = (int64_t) (rate * (maxBlock == 1 ? oneSampleSeconds : otherSeconds));
        const auto silenceFrom = length * 3 / 4;

        processor.prepareToPlay (rate, maxBlock);

        for (int64_t n = 0; n < length;)
        {
            const auto wanted = random.nextInt (4) == 0 ? 1 + random.nextInt (maxBlock) : maxBlock;
            const auto blockLength = (int) juce::jmin ((int64_t) wanted, length - n);
            const bool silent = n >= silenceFrom;

            for (int i = 0; i < blockLength; ++i)
            {
                const float x = silent ? 0.0f : testSignal (random, n + i, rate);
                storage.setSample (0, i, x);
                storage.setSample (1, i, x * 0.7f);
            }

            // The VST3 client hands automation on like this, on the audio thread, before the block.
            if (! silent && random.nextInt (8) == 0)
                params[1 + random.nextInt (params.size() - 1)]->setValueNotifyingHost (random.nextFloat());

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
                    ASSERT_TRUE (std::isfinite (y)) << "block size " << maxBlock << ", sample " << n + i;
                    ASSERT_NE (std::fpclassify (y), FP_SUBNORMAL) << "block size " << maxBlock << ", sample " << n + i;
                    peak = juce::jmax (peak, std::abs (y));
                }

            n += blockLength;
        }
    }

    // With +12 dB output, 200 % width, saturation and feedback the loudest runs here have peaked
    // at about 17 (Lineal at 96 kHz). A high-pass corner that jumped under running filter states
    // reached 535 before corner changes glided; a loop that gains energy runs far past either.
    EXPECT_LT (peak, 64.0f);

    const double signalCost = signalTime / (double) juce::jmax ((int64_t) 1, signalSamples);
    const double silenceCost = silenceTime / (double) juce::jmax ((int64_t) 1, silenceSamples);
    std::printf ("%s at %.0f Hz, %.1f s of audio: peak %.3f, %.1f ns per sample with signal, %.1f ns in silent tails\n",
                 modeNames[mode],
                 rate,
                 (double) (signalSamples + silenceSamples) / rate,
                 (double) peak,
                 signalCost * 1.0e9,
                 silenceCost * 1.0e9);

    // Denormals in a feedback loop slow the tails by ten times or more; a factor of three leaves
    // room for a busy machine without letting that through.
    EXPECT_LT (silenceCost, signalCost * 3.0);
}

// The heaviest first (the Lineal bank at the highest rates), so that a parallel run ends early.
INSTANTIATE_TEST_SUITE_P (FilterModesAndRates, Soak, testing::Combine (testing::Values (2, 1, 0), testing::ValuesIn (sampleRates)), [] (const testing::TestParamInfo<Soak::ParamType>& test)
                          { return std::string (modeNames[std::get<0> (test.param)]) + "_" + std::to_string ((int) std::get<1> (test.param)); });
