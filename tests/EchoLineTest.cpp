#include <gtest/gtest.h>

#include "processor/dsp/EchoLine.h"

namespace
{
    /** A line prepared at 48 kHz that jumps straight to `delay`. */
    struct SettledLine
    {
        explicit SettledLine (float delay, bool inKey = false)
        {
            line.prepare (48000.0);
            line.setTarget (delay, inKey);
        }

        EchoLine line;
    };

    /** The left outputs of a line fed `input` on its left side. */
    std::vector<float> runLeft (EchoLine& line, const std::vector<float>& input, float feedback = 0.0f)
    {
        std::vector<float> out;

        for (auto x : input)
            out.push_back (line.processSample (x, 0.0f, feedback).left);

        return out;
    }
} // namespace

TEST (EchoLine, BufferLengthsPerRate)
{
    const struct
    {
        double rate;
        int length;
    } cases[]{ { 22050, 32768 }, { 44100, 65536 }, { 48000, 65536 }, { 88200, 131072 }, { 96000, 131072 }, { 176400, 262144 }, { 192000, 262144 }, { 384000, 524288 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        EchoLine line;
        line.prepare (c.rate);
        EXPECT_EQ (line.mask + 1, c.length);
        ASSERT_EQ (line.channels.size(), 2u);
        EXPECT_EQ (line.channels[1].size(), (size_t) c.length);

        // The longest delay holds more than 1.1 s.
        EXPECT_GT (line.mask - 4, 1.1 * c.rate);
    }
}

TEST (EchoLine, PrepareDiscardsAudioAndDelaysButKeepsFlags)
{
    EchoLine used, fresh;
    fresh.prepare (44100.0);
    used.prepare (44100.0);
    used.rampLength = 64;
    used.pingPong = true;
    used.setTarget (300.0f, true);

    for (int i = 0; i < 1000; ++i)
        used.processSample (0.5f, -0.25f, 0.9f);

    used.prepare (44100.0);
    EXPECT_EQ (used.channels, fresh.channels);
    EXPECT_EQ (used.writeIndex, 0);
    EXPECT_EQ (used.currentDelay, 0.0f);
    EXPECT_EQ (used.targetDelay, 0.0f);
    EXPECT_EQ (used.readDelayA, 0.0f);
    EXPECT_EQ (used.readDelayB, 0.0f);
    EXPECT_FALSE (used.crossfading);
    EXPECT_EQ (used.rampLength, 64);
    EXPECT_TRUE (used.pingPong);
    EXPECT_TRUE (used.inKey);
}

TEST (EchoLine, ReadsAtShortDelays)
{
    // Delays below 1 are read after the current sample is written.
    const std::vector<float> input{ 1.0f, 3.0f, -2.0f, 5.0f };
    const struct
    {
        float delay;
        std::vector<float> expected;
    } cases[]{
        { 0.0f, { 1.0f, 3.0f, -2.0f, 5.0f } },
        { 0.5f, { 0.5f, 2.0f, 0.5f, 1.5f } },
        { 1.0f, { 0.0f, 1.0f, 3.0f, -2.0f } },
        { 1.5f, { 0.0f, 0.5f, 2.0f, 0.5f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.delay);
        SettledLine s (c.delay);
        EXPECT_EQ (runLeft (s.line, input), c.expected);
    }
}

TEST (EchoLine, LinearBelowTwoSamplesHermiteFromTwo)
{
    // An impulse read half-way between samples: linear interpolation splits it in two, the
    // Hermite polynomial overshoots with small negative side lobes.
    const struct
    {
        float delay;
        int firstNonZero;
        std::vector<float> expected;
    } cases[]{
        { 1.5f, 1, { 0.5f, 0.5f, 0.0f, 0.0f } },
        { 2.5f, 1, { -0.0625f, 0.5625f, 0.5625f, -0.0625f } },
        { 2.0f, 2, { 1.0f, 0.0f, 0.0f, 0.0f } },
        { 700.0f, 700, { 1.0f, 0.0f, 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.delay);
        SettledLine s (c.delay);
        std::vector<float> impulse ((size_t) c.firstNonZero + 4, 0.0f);
        impulse[0] = 1.0f;

        const auto out = runLeft (s.line, impulse);
        for (int i = 0; i < c.firstNonZero; ++i)
            EXPECT_EQ (out[(size_t) i], 0.0f) << i;

        EXPECT_EQ (std::vector<float> (out.begin() + c.firstNonZero, out.end()), c.expected);
    }

    // Both interpolators reproduce a ramp exactly, integer delay or not.
    for (auto delay : { 2.25f, 3.0f, 1000.75f })
    {
        SettledLine s (delay);
        std::vector<float> ramp (1100);
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = (float) i;

        const auto out = runLeft (s.line, ramp);
        EXPECT_FLOAT_EQ (out.back(), 1099.0f - delay);
    }
}

TEST (EchoLine, FeedbackIsReadAtLeastOneSampleBack)
{
    // At delay 0.5 the output is read after the write, but what is fed back was read before it,
    // one sample back: 1, 0.5, 0.25, ... is written, and the output interpolates half-way.
    SettledLine s (0.5f);
    EXPECT_EQ (runLeft (s.line, { 1.0f, 0.0f, 0.0f, 0.0f }, 0.5f), (std::vector<float>{ 0.5f, 0.75f, 0.375f, 0.1875f }));
}

TEST (EchoLine, FeedbackIsClampedAndOnlyPositiveGainsFeedBack)
{
    const struct
    {
        float stored, gain, expectedEcho;
    } cases[]{
        { 3.0f, 0.5f, 0.5f },
        { -7.0f, 0.5f, -0.5f },
        { 0.25f, 0.5f, 0.125f },
        { 3.0f, 0.0f, 0.0f },
        { 3.0f, -0.5f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.stored << " x " << c.gain);
        SettledLine s (1.0f);
        const auto out = runLeft (s.line, { c.stored, 0.0f, 0.0f }, c.gain);
        EXPECT_EQ (out[1], c.stored);
        EXPECT_EQ (out[2], c.expectedEcho);
    }
}

TEST (EchoLine, TargetsAreClampedToTheBuffer)
{
    const struct
    {
        float asked, stored;
    } cases[]{ { -5.0f, 0.0f }, { 1.0e9f, 65531.0f }, { 65531.0f, 65531.0f }, { 1234.5f, 1234.5f } };

    for (const auto& c : cases)
    {
        EchoLine line;
        line.prepare (48000.0);
        line.setTarget (c.asked, false);
        EXPECT_EQ (line.targetDelay, c.stored) << c.asked;
    }
}

TEST (EchoLine, GlideReachesTheTargetInRampLengthSteps)
{
    SettledLine s (1000.0f);
    s.line.processSample (0.0f, 0.0f, 0.0f);
    ASSERT_EQ (s.line.currentDelay, 1000.0f);

    s.line.rampLength = 100;
    s.line.setTarget (2000.0f, false);

    for (int step = 1; step <= 100; ++step)
    {
        s.line.processSample (0.0f, 0.0f, 0.0f);
        EXPECT_NEAR (s.line.currentDelay, 1000.0f + 10.0f * (float) step, 1.0e-3f) << step;
        EXPECT_EQ (s.line.readDelayA, s.line.currentDelay);
    }

    EXPECT_EQ (s.line.currentDelay, 2000.0f);
    EXPECT_EQ (s.line.glideRemaining, 0);

    // A new target in mid-glide starts a fresh glide from where it stands.
    s.line.setTarget (1000.0f, false);
    for (int step = 0; step < 50; ++step)
        s.line.processSample (0.0f, 0.0f, 0.0f);

    s.line.setTarget (3000.0f, false);
    s.line.processSample (0.0f, 0.0f, 0.0f);
    EXPECT_NEAR (s.line.glideStep, (3000.0f - 1500.0f) / 100.0f, 1.0e-3f);
}

TEST (EchoLine, CrossfadeMixesTheTwoReadsWithoutMovingThem)
{
    // A ramp input makes each read tell its delay: the output at step n is n - delay.
    SettledLine s (1000.0f, true);
    s.line.rampLength = 100;
    int n = 0;
    const auto step = [&]
    {
        const auto x = (float) n++;
        return s.line.processSample (x, 0.0f, 0.0f).left - x;
    };

    for (int i = 0; i < 3000; ++i)
        step();

    ASSERT_EQ (s.line.readDelayA, 1000.0f);
    s.line.setTarget (2000.0f, true);

    // The step that starts the fade still reads delay 1000 alone.
    EXPECT_EQ (step(), -1000.0f);
    EXPECT_TRUE (s.line.crossfading);

    // fadePos is summed in single precision, so it reaches 1 on the 101st increment.
    for (int increment = 1; increment <= 100; ++increment)
    {
        const auto delay = -step();
        EXPECT_NEAR (delay, 1000.0f + 10.0f * (float) increment, 0.05f) << increment;
        EXPECT_EQ (s.line.readDelayA, 1000.0f);
        EXPECT_EQ (s.line.currentDelay, 1000.0f);
    }

    EXPECT_TRUE (s.line.crossfading);
    EXPECT_EQ (step(), -2000.0f);
    EXPECT_FALSE (s.line.crossfading);
    EXPECT_EQ (s.line.readDelayA, 2000.0f);
}

TEST (EchoLine, SwitchingInKeyOffAbandonsTheFadeForAGlide)
{
    SettledLine s (1000.0f, true);
    s.line.processSample (0.0f, 0.0f, 0.0f);
    s.line.rampLength = 100;
    s.line.setTarget (2000.0f, true);

    for (int i = 0; i < 30; ++i)
        s.line.processSample (0.0f, 0.0f, 0.0f);

    ASSERT_TRUE (s.line.crossfading);
    s.line.setTarget (2000.0f, false);
    s.line.processSample (0.0f, 0.0f, 0.0f);
    EXPECT_FALSE (s.line.crossfading);
    EXPECT_EQ (s.line.glideRemaining, 99);
    EXPECT_NEAR (s.line.currentDelay, 1010.0f, 1.0e-3f);
}

TEST (EchoLine, PingPongCrossesTheFeedback)
{
    SettledLine s (1.0f);
    s.line.pingPong = true;

    std::vector<EchoLine::Frame> out;
    out.push_back (s.line.processSample (0.0f, 1.0f, 0.5f));
    for (int i = 0; i < 3; ++i)
        out.push_back (s.line.processSample (0.0f, 0.0f, 0.5f));

    // A right input alone reaches the left buffer at half level; from there the echo bounces
    // to the right and back, losing the feedback gain at each crossing.
    EXPECT_EQ (s.line.channels[0][0], 0.5f);
    EXPECT_EQ (s.line.channels[1][0], 0.0f);
    EXPECT_EQ (s.line.channels[1][1], 0.25f);
    EXPECT_EQ (s.line.channels[0][1], 0.0f);

    const float expectedLeft[]{ 0.0f, 0.5f, 0.0f, 0.125f };
    const float expectedRight[]{ 0.0f, 0.0f, 0.25f, 0.0f };

    for (size_t i = 0; i < out.size(); ++i)
    {
        EXPECT_EQ (out[i].left, expectedLeft[i]) << i;
        EXPECT_EQ (out[i].right, expectedRight[i]) << i;
    }
}

TEST (EchoLine, FirstChangeAfterPrepareStartsFromDelayZero)
{
    for (bool inKey : { false, true })
    {
        SCOPED_TRACE (inKey);
        EchoLine line;
        line.prepare (48000.0);
        line.rampLength = 10;
        line.setTarget (100.0f, inKey);

        // The very first step reads at (or fades in from) delay 0: the current input.
        EXPECT_EQ (line.processSample (0.75f, 0.0f, 0.0f).left, inKey ? 0.75f : 0.0f);

        for (int i = 0; i < 20; ++i)
            line.processSample (0.0f, 0.0f, 0.0f);

        EXPECT_EQ (line.readDelayA, 100.0f);
    }
}

TEST (EchoLine, BlockProcessingMatchesStepByStep)
{
    // process() takes whole runs at once while a line is settled; sample for sample it must do
    // exactly what processSample does, across delays near the run limits, wraps of the buffer,
    // glides, fades, ping-pong and feedback.
    EchoLine blockwise, stepwise;
    blockwise.prepare (22050.0);
    stepwise.prepare (22050.0);

    juce::Random random (3);
    const float delays[]{ 0.0f, 0.5f, 2.5f, 3.0f, 3.75f, 4.0f, 67.25f, 700.0f, 4096.5f, 32763.0f };
    std::vector<float> left (800), right (800), expectedLeft (800), expectedRight (800);

    for (int block = 0; block < 400; ++block)
    {
        const auto delay = delays[random.nextInt (10)];
        const bool inKey = random.nextBool();
        const auto feedback = random.nextFloat() * 1.2f - 0.1f;

        for (auto* line : { &blockwise, &stepwise })
        {
            line->pingPong = block % 7 < 3;
            line->rampLength = block % 5 == 0 ? 0 : 1 + block % 90;
            line->setTarget (delay, inKey);
        }

        const auto n = random.nextInt (800);

        for (int i = 0; i < n; ++i)
        {
            expectedLeft[(size_t) i] = left[(size_t) i] = 2.0f * random.nextFloat() - 1.0f;
            expectedRight[(size_t) i] = right[(size_t) i] = random.nextBool() ? 0.0f : random.nextFloat();
        }

        blockwise.process (left.data(), right.data(), n, feedback);

        for (size_t i = 0; i < (size_t) n; ++i)
        {
            const auto out = stepwise.processSample (expectedLeft[i], expectedRight[i], feedback);
            ASSERT_EQ (left[i], out.left) << "block " << block << ", sample " << i;
            ASSERT_EQ (right[i], out.right) << "block " << block << ", sample " << i;
        }
    }

    EXPECT_EQ (blockwise.channels, stepwise.channels);
    EXPECT_EQ (blockwise.writeIndex, stepwise.writeIndex);
    EXPECT_EQ (blockwise.currentDelay, stepwise.currentDelay);
    EXPECT_EQ (blockwise.readDelayA, stepwise.readDelayA);
}
