#include "HostTestSupport.h"

#include <complex>

// The audio path as a host hears it: an impulse through the built bundle.
namespace
{
    constexpr int blockSize = 512;

    /** An instance with these plain parameter values, prepared so that the processor has taken
        them up (a host's values reach it with the first processed block) and reports its latency
        as of them.
    */
    std::unique_ptr<PluginHost> preparedPlugin (double sampleRate, const std::vector<std::pair<const char*, const char*>>& values)
    {
        auto host = loadPlugin();

        if (host == nullptr)
            return {};

        for (const auto& [id, value] : values)
            EXPECT_EQ (host->setPlainValue (id, value), "") << id;

        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        host->prepare (sampleRate, blockSize);
        host->process (silence);
        host->release();
        host->prepare (sampleRate, blockSize);
        return host;
    }

    /** Feeds silence for a while, so that what is measured is a running instance rather than
        its first blocks.
    */
    void settle (PluginHost& host)
    {
        juce::AudioBuffer<float> silence (2, blockSize);

        for (int block = 0; block < 150; ++block)
        {
            silence.clear();
            host.process (silence);
        }
    }

    juce::AudioBuffer<float> renderImpulse (PluginHost& host, int length)
    {
        juce::AudioBuffer<float> audio (2, length);
        audio.clear();
        audio.setSample (0, 0, 1.0f);
        audio.setSample (1, 0, 1.0f);
        host.process (audio);
        return audio;
    }

    /** The audio path's delay for a curve value: Scale as a fraction, in whole samples, at least 1. */
    int delayFor (float curveValue, float scale, double sampleRate)
    {
        return (int) std::max (std::floor ((float) sampleRate * (curveValue * scale * 1.0f) + 0.001f), 1.0f);
    }
} // namespace

TEST (HostAudio, LinealReportsHalfItsKernelAsLatency)
{
    const struct
    {
        double rate;
        const char* filter;
        int latency;
    } cases[]{ { 48000, "2", 4096 }, { 96000, "2", 8192 }, { 48000, "1", 0 }, { 48000, "0", 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, filter " << c.filter);
        auto host = preparedPlugin (c.rate, { { "filter", c.filter } });
        ASSERT_NE (host, nullptr);
        EXPECT_EQ (host->getInstance().getLatencySamples(), c.latency);
    }
}

TEST (HostAudio, EveryBandEchoesTogetherWithTheDryLinedUp)
{
    // Halfway between slots 3 and 4 the default delay curve is flat at 0.35, so every band
    // echoes at the same delay; Mix at 50 % puts the dry impulse in the output at half level,
    // at the reported latency, and the echo at half level one delay later. In Lineal mode the
    // bands' kernels add up to an impulse only when every band is delayed alike.
    for (const auto* filter : { "0", "1", "2" })
    {
        SCOPED_TRACE (testing::Message() << "filter " << filter);
        auto host = preparedPlugin (48000.0, { { "filter", filter }, { "morph", "50" }, { "scale", "33.3" }, { "mix", "50" }, { "feedback", "0" }, { "smoothing", "0" } });
        ASSERT_NE (host, nullptr);
        settle (*host);

        const auto latency = host->getInstance().getLatencySamples();
        const auto delay = delayFor (0.35f, 0.333f, 48000.0);
        ASSERT_EQ (delay, 5594);

        const auto out = renderImpulse (*host, latency + delay + 100);
        const auto quiet = juce::String (filter) == "2" ? 1.0e-5f : 0.0f;

        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < latency + delay; ++i)
                ASSERT_LE (std::abs (out.getSample (c, i)), i == latency ? 1.0f : quiet) << "channel " << c << ", sample " << i;

            EXPECT_NEAR (out.getSample (c, latency), 0.5f, 1.0e-5f);

            // The echo passes the wet chain's 10 Hz high-pass, which takes a hair off the impulse.
            const auto echo = out.getSample (c, latency + delay);
            EXPECT_TRUE (juce::String (filter) == "2" ? std::abs (echo - 0.4995f) < 1.0e-3f : echo != 0.0f) << echo;
        }
    }
}

TEST (HostAudio, EachBandEchoesAtItsOwnDelay)
{
    // On slot 0's rising default curve each band has its own delay. The Lineal bank's bands are
    // linear-phase with unit gain across their middles, so there the output's phase falls
    // linearly with frequency, at the rate of that band's latency plus delay.
    constexpr double rate = 48000.0;
    auto host = preparedPlugin (rate, { { "filter", "2" }, { "scale", "50" }, { "mix", "100" }, { "feedback", "0" }, { "smoothing", "0" } });
    ASSERT_NE (host, nullptr);
    settle (*host);

    const auto latency = host->getInstance().getLatencySamples();
    const auto out = renderImpulse (*host, 32768);

    const auto spectrum = [&] (double frequency)
    {
        std::complex<double> sum;

        for (int i = 0; i < out.getNumSamples(); ++i)
            sum += (double) out.getSample (0, i) * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency * i / rate);

        return sum;
    };

    const double edges[]{ 20, 31, 47, 71, 112, 172, 264, 413, 624, 958, 1500, 2300, 3600, 5500, 8400, 12700, 19000 };

    for (int band = 0; band < 16; ++band)
    {
        // Slot 0's curve value for the band, as a new instance holds it.
        const auto x = (float) band / 15.0f * 0.5f;
        const auto expected = latency + delayFor (x + 0.1f, 0.5f, rate);

        // Half a hertz apart keeps the phase step within half a turn for delays up to a second.
        const auto centre = std::sqrt (edges[band] * edges[band + 1]);
        const auto step = 0.5;
        const auto turn = std::arg (spectrum (centre + step) / spectrum (centre));
        const auto measured = -turn / (2.0 * juce::MathConstants<double>::pi * step) * rate;

        // Neighbouring bands' delays lie 800 samples apart. The two lowest bands are narrower
        // than the kernels' frequency resolution (the Hann window smears about 12 Hz), so their
        // phase mixes in their neighbours'; above them the wet chain's 10 Hz high-pass adds a
        // few samples of group delay of its own, most of it below 100 Hz.
        EXPECT_NEAR (measured, expected, band < 2 ? 400.0 : 25.0) << "band " << band;
    }
}

TEST (HostAudio, BypassPassesTheInputAtTheReportedLatency)
{
    // A host that compensates the reported latency keeps doing so while the plug-in is bypassed,
    // so the bypassed output must be the input delayed by exactly that latency.
    for (const auto* filter : { "0", "1", "2" })
    {
        SCOPED_TRACE (testing::Message() << "filter " << filter);
        auto host = preparedPlugin (48000.0, { { "filter", filter }, { "mix", "50" }, { "feedback", "80" }, { "output", "6" } });
        ASSERT_NE (host, nullptr);
        settle (*host);

        const auto latency = host->getInstance().getLatencySamples();
        EXPECT_EQ (latency, juce::String (filter) == "2" ? 4096 : 0);

        auto* bypass = host->getInstance().getBypassParameter();
        ASSERT_NE (bypass, nullptr);
        bypass->setValue (1.0f);

        juce::AudioBuffer<float> audio (2, latency + 3 * blockSize);
        audio.clear();
        audio.setSample (0, 10, 0.75f);
        audio.setSample (1, 700, -0.3f);
        host->process (audio);

        EXPECT_EQ (host->getInstance().getLatencySamples(), latency);

        for (int c = 0; c < 2; ++c)
        {
            const auto at = latency + (c == 0 ? 10 : 700);

            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_EQ (audio.getSample (c, i), i == at ? (c == 0 ? 0.75f : -0.3f) : 0.0f) << "channel " << c << ", sample " << i;
        }
    }
}

TEST (HostAudio, BypassToggledMidStreamKeepsTheEchoesRunning)
{
    // Two instances hear the same noise burst; one is bypassed for a stretch in the middle. While
    // bypassed it gives the input at the latency; before and after, every sample equals the other
    // instance's: the path and its echoes ran on unheard, so each switch is a plain cut between
    // two running signals and the echoes come back where they would have been.
    for (const auto* filter : { "0", "1", "2" })
    {
        SCOPED_TRACE (testing::Message() << "filter " << filter);
        const std::vector<std::pair<const char*, const char*>> values{ { "filter", filter }, { "mix", "60" }, { "feedback", "70" }, { "scale", "10" }, { "hp", "200" } };
        auto heard = preparedPlugin (48000.0, values);
        auto toggled = preparedPlugin (48000.0, values);
        ASSERT_NE (heard, nullptr);
        ASSERT_NE (toggled, nullptr);
        settle (*heard);
        settle (*toggled);

        const auto latency = toggled->getInstance().getLatencySamples();
        constexpr int numBlocks = 40, bypassFrom = 12, bypassTo = 25;

        juce::AudioBuffer<float> input (2, numBlocks * blockSize);
        input.clear();
        juce::Random random (17);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 8 * blockSize; ++i)
                input.setSample (c, i, random.nextFloat() - 0.5f);

        auto expected = input, out = input;
        heard->process (expected);

        for (int block = 0; block < numBlocks; ++block)
        {
            toggled->getInstance().getBypassParameter()->setValue (block >= bypassFrom && block < bypassTo ? 1.0f : 0.0f);
            juce::AudioBuffer<float> part (out.getArrayOfWritePointers(), 2, block * blockSize, blockSize);
            toggled->process (part);
        }

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const auto block = i / blockSize;
                const auto bypassed = block >= bypassFrom && block < bypassTo;
                const auto want = ! bypassed ? expected.getSample (c, i) : i >= latency ? input.getSample (c, i - latency)
                                                                                        : 0.0f;
                ASSERT_EQ (out.getSample (c, i), want) << "channel " << c << ", sample " << i << (bypassed ? ", bypassed" : "");
            }

        // The echoes after the switch back are really there.
        EXPECT_GT (out.getMagnitude (bypassTo * blockSize, (numBlocks - bypassTo) * blockSize), 0.01f);
    }
}
