#include <gtest/gtest.h>

#include <complex>

#include "AudioTestHelpers.h"

using AudioTest::setParameter;

namespace
{
    constexpr int numBands = CurveModel::numBands;

    /** The processor with every channel layout allowed, so that the audio path's handling of
        layouts that hosts should never propose can be exercised too.
    */
    struct AnyLayoutProcessor : public TarnwickProcessor
    {
        bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    };

    /** A prepared processor that renders buffers in host blocks. */
    struct Rig
    {
        Rig (double rate = 48000.0, int maxBlock = 512)
            : sampleRate (rate)
            , maxBlockSize (maxBlock)
        {
            // Jumps to new delays, so that delays show up at once.
            setParameter (processor, "smoothing", 0.0f);
        }

        void prepare() { processor.prepareToPlay (sampleRate, maxBlockSize); }

        void setLayout (int ins, int outs)
        {
            const auto set = [] (int n)
            { return n == 0 ? juce::AudioChannelSet::disabled() : juce::AudioChannelSet::canonicalChannelSet (n); };
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (set (ins));
            layout.outputBuses.add (set (outs));
            ASSERT_TRUE (processor.setBusesLayout (layout));
        }

        void setAllCurves (int curve, float value)
        {
            for (auto& slot : processor.curveSlots)
                for (auto& v : slot[curve])
                    v.store (value);
        }

        void setAllBandStates (int state)
        {
            for (auto& s : processor.bandState)
                s.store (state);
        }

        /** Runs the buffer through processBlock (or the host's bypass) in place, in host blocks
            of the given size.
        */
        void render (juce::AudioBuffer<float>& buffer, int hostBlock = 512, bool bypassed = false)
        {
            juce::MidiBuffer midi;

            for (int start = 0; start < buffer.getNumSamples(); start += hostBlock)
            {
                const auto n = std::min (hostBlock, buffer.getNumSamples() - start);
                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);

                if (bypassed)
                    processor.processBlockBypassed (block, midi);
                else
                    processor.processBlock (block, midi);
            }
        }

        /** Runs an empty host block: the per-block values reach the lines, no audio moves. */
        void applyBlockValues()
        {
            juce::AudioBuffer<float> empty (2, 0);
            juce::MidiBuffer midi;
            processor.processBlock (empty, midi);
        }

        double sampleRate;
        int maxBlockSize;
        AnyLayoutProcessor processor;
    };

    juce::AudioBuffer<float> noise (int channels, int length, juce::int64 seed = 1)
    {
        juce::AudioBuffer<float> buffer (channels, length);
        AudioTest::fillNoise (buffer, 0.5f, seed);
        return buffer;
    }

    juce::AudioBuffer<float> impulse (int channels, int length)
    {
        juce::AudioBuffer<float> buffer (channels, length);
        buffer.clear();

        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, 0, 1.0f);

        return buffer;
    }

    void expectBitIdentical (const juce::AudioBuffer<float>& actual, int actualChannel, const juce::AudioBuffer<float>& expected, int expectedChannel)
    {
        ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());

        for (int i = 0; i < actual.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (actualChannel, i), expected.getSample (expectedChannel, i)) << "sample " << i;
    }
} // namespace

//==============================================================================
TEST (AudioPath, DelaysFollowScaleWarpAndTonal)
{
    const struct
    {
        double rate;
        float scale;
        bool warp, tonal;
        float curve;
        float expected;
    } cases[]{
        { 48000, 50, false, false, 0.5f, 12000 },
        { 48000, 50, true, false, 0.5f, 1200 },
        { 48000, -50, false, false, 0.2f, 19200 },
        { 48000, 0, false, false, 0.7f, 1 },
        { 48000, 50, false, false, 0.0f, 1 },
        { 48000, 100, false, false, 1.0f, 48000 },
        { 44100, 100, false, false, 1.0f, 44100 },
        { 48000, 0, false, true, 0.5f, 91 },
        { 48000, 0, true, true, 0.5f, 91 },
        { 48000, 100, false, true, 1.0f, 1 },
        { 48000, -100, false, true, 0.0f, 5870 },
        // A negative Scale lowers the pitch (here by an octave) without reading the curve upside down.
        { 48000, -50, false, true, 0.75f, 183 },
    };

    Rig at44k (44100.0), at48k (48000.0);
    at44k.prepare();
    at48k.prepare();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, scale " << c.scale << ", warp " << c.warp << ", tonal " << c.tonal << ", curve " << c.curve);
        auto& rig = c.rate == 44100.0 ? at44k : at48k;
        setParameter (rig.processor, "scale", c.scale);
        setParameter (rig.processor, "warp", c.warp ? 1.0f : 0.0f);
        setParameter (rig.processor, "tonal", c.tonal ? 1.0f : 0.0f);
        rig.setAllCurves (CurveModel::delayCurve, c.curve);
        rig.applyBlockValues();

        for (auto& line : AudioPathAccess::echoLines (rig.processor))
            EXPECT_EQ (line.targetDelay, c.expected);
    }
}

TEST (AudioPath, MorphBlendsNeighbouringSlots)
{
    // Slot s holds 0.1234 + 0.1 s; at Scale 100 % and 48 kHz a value v delays by 48000 v.
    const struct
    {
        float morph, expected;
    } cases[]{ { 0, 5923 }, { 25, 14323 }, { 50, 22723 }, { 100, 39523 } };

    Rig rig;
    rig.prepare();
    setParameter (rig.processor, "scale", 100.0f);

    for (int slot = 0; slot < CurveModel::numSlots; ++slot)
        for (auto& v : rig.processor.curveSlots[slot][CurveModel::delayCurve])
            v.store (0.1234f + 0.1f * (float) slot);

    for (const auto& c : cases)
    {
        setParameter (rig.processor, "morph", c.morph);
        rig.applyBlockValues();
        EXPECT_EQ (AudioPathAccess::echoLines (rig.processor)[3].targetDelay, c.expected) << "morph " << c.morph;
    }
}

TEST (AudioPath, BlockValuesReachEveryLine)
{
    const struct
    {
        double rate;
        float smoothing;
        int rampLength;
    } cases[]{ { 48000, 0, 0 }, { 48000, 100, 4800 }, { 48000, 2000, 96000 }, { 44100, 13, 573 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.smoothing);
        Rig rig (c.rate);
        rig.prepare();
        setParameter (rig.processor, "smoothing", c.smoothing);
        setParameter (rig.processor, "pingPong", c.rampLength % 2 == 0 ? 1.0f : 0.0f);
        setParameter (rig.processor, "inKey", c.rampLength > 1000 ? 1.0f : 0.0f);
        rig.applyBlockValues();

        for (auto& line : AudioPathAccess::echoLines (rig.processor))
        {
            EXPECT_EQ (line.rampLength, c.rampLength);
            EXPECT_EQ (line.pingPong, c.rampLength % 2 == 0);
            EXPECT_EQ (line.inKey, c.rampLength > 1000);
        }

        // The dry line never glides, crossfades or crosses its channels.
        EXPECT_EQ (AudioPathAccess::dryLine (rig.processor).rampLength, 0);
        EXPECT_FALSE (AudioPathAccess::dryLine (rig.processor).pingPong);
        EXPECT_FALSE (AudioPathAccess::dryLine (rig.processor).inKey);
    }
}

TEST (AudioPath, FeedbackGainsAndTheReleaseRule)
{
    // Once a band's input has died away, each sample its line writes is the feedback gain times
    // the one written a delay earlier.
    const auto gain = [] (double base, double delay)
    { return std::pow (base, delay / 48000.0 / 0.1814); };

    const struct
    {
        float feedback, scale, curve;
        bool tonal, release;
        double expected;
    } cases[]{
        { 30, 0, 0.5f, true, true, gain (0.285, 91) }, // about 0.987
        { 30, -100, 0.0f, true, true, gain (0.285, 5870) },
        { 30, 0, 0.5f, true, false, 0.285 },
        { 30, 10, 0.5f, false, true, 0.285 },
        { 100, 10, 0.5f, false, false, 0.95 },
        { 0, 10, 0.5f, false, false, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "feedback " << c.feedback << ", tonal " << c.tonal << ", release " << c.release);
        Rig rig;
        rig.prepare();
        setParameter (rig.processor, "feedback", c.feedback);
        setParameter (rig.processor, "scale", c.scale);
        setParameter (rig.processor, "tonal", c.tonal ? 1.0f : 0.0f);
        setParameter (rig.processor, "release", c.release ? 1.0f : 0.0f);
        rig.setAllCurves (CurveModel::delayCurve, c.curve);

        auto buffer = impulse (2, 12000);
        rig.render (buffer);

        // Band 15 rings for well under a millisecond, so its first echo is written on silence.
        const auto& line = AudioPathAccess::echoLines (rig.processor)[15];
        const auto delay = (int) line.targetDelay;
        const auto& written = line.channels[0];

        size_t peak = 0;
        for (size_t i = 1; i < (size_t) delay; ++i)
            if (std::abs (written[i]) > std::abs (written[peak]))
                peak = i;

        ASSERT_GT (std::abs (written[peak]), 1.0e-3f);
        EXPECT_NEAR (written[peak + (size_t) delay], c.expected * written[peak], 1.0e-4 * std::abs (written[peak]));
    }
}

TEST (AudioPath, EachBandEchoesAtItsComputedDelay)
{
    // Band b alone echoes within the render (the others wait a whole second): with Mix at 100 %
    // the output is silent before b's delay and sounds from that sample on.
    for (int mode : { BandSplitter::soft, BandSplitter::hard })
    {
        Rig rig;
        setParameter (rig.processor, "filter", (float) mode);
        setParameter (rig.processor, "scale", 100.0f);
        setParameter (rig.processor, "mix", 100.0f);

        for (int band = 0; band < numBands; ++band)
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << ", band " << band);
            rig.prepare();
            rig.setAllCurves (CurveModel::delayCurve, 1.0f);
            rig.processor.curveSlots[0][CurveModel::delayCurve][band].store (0.02f + 0.002f * (float) band);

            auto buffer = impulse (2, 2600);
            rig.render (buffer, 300);

            const auto delay = (int) AudioPathAccess::echoLines (rig.processor)[band].targetDelay;
            ASSERT_GT (delay, 900);
            EXPECT_EQ (buffer.getMagnitude (0, delay), 0.0f);
            EXPECT_NE (buffer.getSample (0, delay), 0.0f);
            EXPECT_NE (buffer.getSample (1, delay), 0.0f);
        }
    }
}

TEST (AudioPath, MixZeroIsTheDryPathTimesTheOutputGain)
{
    const struct
    {
        float output, gain;
    } cases[]{ { 0.0f, 1.0f }, { -24.0f, 0.0630957f }, { 12.0f, 3.981072f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.output);
        Rig rig;
        rig.prepare();
        setParameter (rig.processor, "mix", 0.0f);
        setParameter (rig.processor, "output", c.output);
        rig.processor.bandState[4].store (CurveModel::bandOff);

        const auto input = noise (2, 3000);
        auto buffer = input;
        rig.render (buffer);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (buffer.getSample (ch, i), input.getSample (ch, i) * c.gain, 1.0e-6f);

        if (c.output == 0.0f)
            expectBitIdentical (buffer, 1, input, 1);
    }
}

TEST (AudioPath, MixFullPassesOffBandsUndelayedUnpannedAndDry)
{
    // With every band off and Mix at 100 %, the output is the plain sum of the bands: no echo,
    // no pan, and none of the wet chain's saturation, high-pass or width.
    Rig rig;
    setParameter (rig.processor, "mix", 100.0f);
    setParameter (rig.processor, "processing", 1.0f);
    setParameter (rig.processor, "hp", 5000.0f);
    setParameter (rig.processor, "width", 0.0f);
    rig.prepare();
    rig.setAllBandStates (CurveModel::bandOff);
    rig.setAllCurves (CurveModel::panCurve, 1.0f);

    const auto input = noise (2, 1500);
    auto buffer = input;
    rig.render (buffer);

    BandSplitter reference;
    reference.prepare (48000.0, 512);
    juce::AudioBuffer<float> bands[numBands], expected (2, input.getNumSamples());
    expected.clear();

    for (auto& band : bands)
        band.setSize (2, 512);

    for (int start = 0; start < input.getNumSamples(); start += 512)
    {
        const auto n = std::min (512, input.getNumSamples() - start);
        reference.process (input.getReadPointer (0, start), input.getReadPointer (1, start), n, bands);

        for (auto& band : bands)
            for (int c = 0; c < 2; ++c)
                expected.addFrom (c, start, band, c, 0, n);
    }

    for (int c = 0; c < 2; ++c)
        expectBitIdentical (buffer, c, expected, c);

    // With the bands on, nothing reaches the output before the shortest echo.
    rig.setAllBandStates (CurveModel::bandOn);
    rig.prepare();
    buffer = input;
    rig.render (buffer);

    ASSERT_GT (AudioPathAccess::echoLines (rig.processor)[0].targetDelay, (float) buffer.getNumSamples());
    EXPECT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f);
}

TEST (AudioPath, WidthActsOnTheWetSignalOnly)
{
    // A stereo wet signal from bands panned to alternate sides, all of it wet (Mix 100 %).
    const auto render = [] (float width, bool monoWet)
    {
        Rig rig;
        setParameter (rig.processor, "mix", 100.0f);
        setParameter (rig.processor, "scale", 1.0f);
        setParameter (rig.processor, "width", width);
        rig.prepare();

        if (! monoWet)
            for (int band = 0; band < numBands; ++band)
                rig.processor.curveSlots[0][CurveModel::panCurve][band].store (band % 2 == 0 ? 0.9f : 0.2f);

        auto buffer = noise (2, 2000);
        if (monoWet)
            buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());

        rig.render (buffer);
        return buffer;
    };

    const auto normal = render (100.0f, false);
    const auto narrow = render (0.0f, false);
    const auto wide = render (200.0f, false);

    EXPECT_GT (normal.getMagnitude (0, 2000), 0.01f);

    for (int i = 0; i < 2000; ++i)
    {
        const auto l = normal.getSample (0, i), r = normal.getSample (1, i);
        ASSERT_EQ (narrow.getSample (0, i), narrow.getSample (1, i));
        ASSERT_NEAR (narrow.getSample (0, i), (l + r) * 0.5f, 1.0e-6f);
        ASSERT_NEAR (wide.getSample (0, i) + wide.getSample (1, i), l + r, 1.0e-5f);
        ASSERT_NEAR (wide.getSample (0, i) - wide.getSample (1, i), 2.0f * (l - r), 1.0e-5f);
    }

    // A mono wet signal has no side to scale.
    const auto mono = render (100.0f, true);
    const auto monoNarrow = render (37.0f, true);
    for (int c = 0; c < 2; ++c)
        expectBitIdentical (monoNarrow, c, mono, c);
}

TEST (AudioPath, SaturationBoundsTheWetSignal)
{
    // The curve saturates at about +0.249 and -0.454 (times the feedback-free sum of the bands),
    // while the clean path passes a loud input at full level.
    const auto peak = [] (float processing)
    {
        Rig rig;
        setParameter (rig.processor, "mix", 100.0f);
        setParameter (rig.processor, "feedback", 0.0f);
        setParameter (rig.processor, "scale", 1.0f);
        setParameter (rig.processor, "processing", processing);
        rig.prepare();

        auto buffer = noise (2, 4800);
        buffer.applyGain (20.0f);
        rig.render (buffer);
        return buffer.getMagnitude (0, 4800);
    };

    EXPECT_GT (peak (0.0f), 2.0f);
    EXPECT_LT (peak (1.0f), 1.0f);
}

TEST (AudioPath, AnOffBandFreezesItsLineAndResumesWhereItStopped)
{
    // Rig a turns band 12 off for a while in the middle, rig b never does; once the splitter's
    // state has died away in both, band 12's line in a must be exactly b's.
    Rig a, b;

    for (auto* rig : { &a, &b })
    {
        setParameter (rig->processor, "feedback", 50.0f);
        setParameter (rig->processor, "scale", 40.0f);
        rig->prepare();
        auto burst = noise (2, 512);
        rig->render (burst);
        juce::AudioBuffer<float> silence (2, 24000);
        silence.clear();
        rig->render (silence);
    }

    a.processor.bandState[12].store (CurveModel::bandOff);
    auto busy = noise (2, 5000, 7);
    a.render (busy);
    juce::AudioBuffer<float> settle (2, 24000);
    settle.clear();
    a.render (settle);
    a.processor.bandState[12].store (CurveModel::bandLocked);

    for (auto* rig : { &a, &b })
    {
        juce::AudioBuffer<float> silence (2, 6000);
        silence.clear();
        rig->render (silence);
    }

    const auto& frozen = AudioPathAccess::echoLines (a.processor)[12];
    const auto& running = AudioPathAccess::echoLines (b.processor)[12];
    EXPECT_EQ (frozen.writeIndex, running.writeIndex);
    EXPECT_EQ (frozen.channels, running.channels);

    float stored = 0.0f;
    for (auto x : running.channels[0])
        stored = std::max (stored, std::abs (x));

    EXPECT_GT (stored, 1.0e-3f);
}

TEST (AudioPath, PreparingAgainSoundsLikeANewInstance)
{
    // A host prepares again after an export or a change of rate; the lines' memory is handed out
    // anew each time, and nothing of what it held may sound afterwards. Soft and Lineal, since
    // the Hard bank keeps its filter states across a prepare by design.
    const struct
    {
        int filter;
        std::vector<double> rates;
    } cases[]{ { 0, { 48000.0, 48000.0 } }, { 0, { 96000.0, 44100.0 } }, { 2, { 48000.0, 192000.0, 48000.0 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "filter " << c.filter << ", last rate " << c.rates.back() << " after " << c.rates.size() - 1);
        Rig played (c.rates.front()), fresh (c.rates.back());

        for (auto* rig : { &played, &fresh })
        {
            setParameter (rig->processor, "filter", (float) c.filter);
            setParameter (rig->processor, "feedback", 90.0f);
        }

        for (const auto rate : c.rates)
        {
            played.sampleRate = rate;
            played.prepare();
            // Longer than the lines, so that every sample of their memory holds audio.
            auto buffer = noise (2, (int) (rate * 1.5));
            played.render (buffer);
        }

        played.prepare();
        fresh.prepare();

        auto afterwards = impulse (2, (int) c.rates.back() / 2);
        auto expected = afterwards;
        played.render (afterwards);
        fresh.render (expected);

        for (int channel = 0; channel < 2; ++channel)
            expectBitIdentical (afterwards, channel, expected, channel);
    }
}

TEST (AudioPath, LongHostBlocksRunInChunksWithOneLevelEntryEach)
{
    // A host block of 3 x 64 + 1 samples sounds exactly like four blocks of at most 64.
    Rig whole (48000.0, 64), pieces (48000.0, 64);
    whole.prepare();
    pieces.prepare();

    auto input = noise (2, 193);
    input.applyGain (1, 0, 193, 4.0f); // the level history looks at the left input only

    auto a = input, b = input;
    whole.render (a, 193);
    pieces.render (b, 64);

    for (int c = 0; c < 2; ++c)
        expectBitIdentical (a, c, b, c);

    EXPECT_EQ (whole.processor.levelHistoryIndex.load(), 4);

    for (int chunk = 0; chunk < 4; ++chunk)
    {
        const auto n = std::min (64, 193 - 64 * chunk);
        EXPECT_EQ (whole.processor.levelHistory[chunk].load(), input.getMagnitude (0, 64 * chunk, n)) << chunk;
    }

    // A block of no samples moves no audio and writes no level entry; 252 more chunks bring
    // the ring's index round to where it started.
    whole.applyBlockValues();
    EXPECT_EQ (whole.processor.levelHistoryIndex.load(), 4);

    auto more = noise (2, 252 * 64);
    whole.render (more, 1024);
    EXPECT_EQ (whole.processor.levelHistoryIndex.load(), 0);
}

TEST (AudioPath, ChannelLayouts)
{
    // Pan and ping-pong make the left and right results differ.
    const auto configure = [] (Rig& rig)
    {
        setParameter (rig.processor, "pingPong", 1.0f);
        setParameter (rig.processor, "scale", 2.0f);
        rig.prepare();

        for (int band = 0; band < numBands; ++band)
            rig.processor.curveSlots[0][CurveModel::panCurve][band].store ((float) band / 15.0f);
    };

    const auto left = noise (1, 1200, 3), right = noise (1, 1200, 4), third = noise (1, 1200, 5);

    const auto stereoReference = [&] (bool monoInput)
    {
        Rig rig;
        configure (rig);
        juce::AudioBuffer<float> buffer (2, 1200);
        buffer.copyFrom (0, 0, left, 0, 0, 1200);
        buffer.copyFrom (1, 0, monoInput ? left : right, 0, 0, 1200);
        rig.render (buffer);
        return buffer;
    };

    const auto fromMono = stereoReference (true);
    const auto fromStereo = stereoReference (false);

    const struct
    {
        int ins, outs;
    } cases[]{ { 1, 1 }, { 1, 2 }, { 2, 1 }, { 2, 2 }, { 3, 3 }, { 0, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.ins << " in, " << c.outs << " out");
        Rig rig;
        rig.setLayout (c.ins, c.outs);
        configure (rig);

        juce::AudioBuffer<float> buffer (std::max (c.ins, c.outs), 1200);
        AudioTest::fillNoise (buffer, 0.3f, 99); // whatever sits in channels that are not inputs
        const juce::AudioBuffer<float>* sources[]{ &left, &right, &third };

        for (int ch = 0; ch < c.ins; ++ch)
            buffer.copyFrom (ch, 0, *sources[ch], 0, 0, 1200);

        rig.render (buffer);

        const auto& reference = c.ins == 1 ? fromMono : fromStereo;

        if (c.ins == 0)
        {
            EXPECT_EQ (buffer.getMagnitude (0, 1200), 0.0f);
        }
        else if (c.outs == 1)
        {
            for (int i = 0; i < 1200; ++i)
                ASSERT_EQ (buffer.getSample (0, i), 0.5f * (reference.getSample (0, i) + reference.getSample (1, i))) << i;
        }
        else
        {
            for (int ch = 0; ch < c.outs; ++ch)
                expectBitIdentical (buffer, ch, reference, std::min (ch, 1));
        }
    }
}

TEST (AudioPath, LinealDelaysDryAndBandsByTheReportedLatency)
{
    Rig rig;
    setParameter (rig.processor, "filter", 2.0f);
    rig.prepare();
    EXPECT_EQ (rig.processor.getLatencySamples(), 4096);

    // All bands pass through undelayed by their lines; with Mix at 50 % half of the output is
    // the dry path and half the bands' sum, and both arrive together, 4096 samples late.
    rig.setAllBandStates (CurveModel::bandOff);
    const auto input = noise (2, 6000);
    auto buffer = input;
    rig.render (buffer);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 6000; ++i)
            ASSERT_NEAR (buffer.getSample (c, i), i < 4096 ? 0.0f : input.getSample (c, i - 4096), 2.0e-6f) << i;

    // Leaving Lineal removes the dry delay in the first block that sees the new mode.
    setParameter (rig.processor, "mix", 0.0f);
    setParameter (rig.processor, "filter", 0.0f);
    buffer = input;
    rig.render (buffer);
    EXPECT_EQ (rig.processor.getLatencySamples(), 0);
    expectBitIdentical (buffer, 0, input, 0);

    setParameter (rig.processor, "filter", 2.0f);
    rig.applyBlockValues();
    EXPECT_EQ (rig.processor.getLatencySamples(), 4096);
}

TEST (AudioPath, EveryRateAndHighPassStaysStable)
{
    // Low rates put the "hp" range and the upper bands above the Nyquist frequency; high rates
    // put a 10 Hz corner so close to z = 1 that rounding could push a pole past it.
    const auto largestPole = [] (const std::array<float, 5>& c)
    {
        const std::complex<double> a1 = c[3], a2 = c[4];
        const auto root = std::sqrt (a1 * a1 - 4.0 * a2);
        return std::max (std::abs ((-a1 + root) * 0.5), std::abs ((-a1 - root) * 0.5));
    };

    for (double rate : { 8000.0, 11025.0, 16000.0, 22050.0, 44100.0, 192000.0, 352800.0, 384000.0 })
    {
        SCOPED_TRACE (rate);
        Rig rig (rate, 256);
        setParameter (rig.processor, "feedback", 100.0f);
        setParameter (rig.processor, "processing", 1.0f);
        setParameter (rig.processor, "filter", 0.0f);
        rig.prepare();

        std::vector<float> corners{ 10000.0f, std::floor ((float) rate / 2.0f) };
        for (float hp = 10.0f; hp < 10000.0f; hp *= 1.07f)
            corners.push_back (std::round (hp));

        for (auto hp : corners)
        {
            setParameter (rig.processor, "hp", hp);
            auto buffer = noise (2, 1);
            rig.render (buffer);
            ASSERT_LT (largestPole (AudioPathAccess::highPass (rig.processor).getDirectCoefficients()), 1.0) << "hp " << hp;
        }

        // Loud noise with full feedback under a sweeping high-pass, in every filter mode.
        for (int mode : { 0, 1 })
        {
            setParameter (rig.processor, "filter", (float) mode);
            auto buffer = noise (2, (int) rate / 4);
            buffer.applyGain (4.0f);

            for (int start = 0; start < buffer.getNumSamples(); start += 256)
            {
                setParameter (rig.processor, "hp", start % 1024 == 0 ? 10.0f : 9000.0f);
                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, std::min (256, buffer.getNumSamples() - start));
                rig.render (block);
            }

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_TRUE (std::abs (buffer.getSample (c, i)) < 100.0f) << "mode " << mode << " sample " << i;
        }
    }
}

TEST (AudioPath, HighPassCoefficientsAt48k)
{
    Rig rig;
    setParameter (rig.processor, "hp", 10000.0f);
    rig.prepare();
    EXPECT_EQ (AudioPathAccess::lastHp (rig.processor), 10000.0f);

    // c = tan (pi 10000 / 48000) = 0.7673; b0 = 1 / (c sqrt 2 + 1 + c^2).
    const auto c = std::tan (3.1415927f * 10000.0f / 48000.0f);
    EXPECT_NEAR (c, 0.7673f, 1.0e-4f);
    const auto& coefficients = AudioPathAccess::highPass (rig.processor).getDirectCoefficients();
    EXPECT_NEAR (coefficients[0], 1.0f / (c * 1.4142135f + 1.0f + c * c), 1.0e-7f);
    EXPECT_EQ (coefficients[1], -2.0f * coefficients[0]);
}

TEST (AudioPath, BypassPassesEachLayoutAtTheLatencyInHostBlocksOfAnyLength)
{
    // Host blocks longer than the prepared maximum run in pieces; input channels that have an
    // output of the same number pass, delayed by the latency, and further outputs are cleared.
    const struct
    {
        int ins, outs;
    } layouts[]{ { 1, 1 }, { 1, 2 }, { 2, 1 }, { 2, 2 } };

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (testing::Message() << layout.ins << " in, " << layout.outs << " out");
        Rig rig (48000.0, 256);
        rig.setLayout (layout.ins, layout.outs);
        setParameter (rig.processor, "filter", 2.0f);
        setParameter (rig.processor, "mix", 30.0f);
        rig.prepare();
        ASSERT_EQ (rig.processor.getLatencySamples(), 4096);

        const auto input = noise (std::max (layout.ins, layout.outs), 6000);
        auto buffer = input;
        rig.render (buffer, 3 * 256 + 1, true);

        for (int c = 0; c < layout.outs; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto passes = c < layout.ins && i >= 4096;
                ASSERT_EQ (buffer.getSample (c, i), passes ? input.getSample (c, i - 4096) : 0.0f) << "channel " << c << ", sample " << i;
            }
    }
}
