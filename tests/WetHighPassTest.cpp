#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <cmath>

#include "processor/dsp/WetHighPass.h"

namespace
{
    struct Stereo
    {
        Stereo (int n)
            : left ((size_t) n)
            , right ((size_t) n)
        {
        }

        std::vector<float> left, right;
    };

    Stereo sine (double rate, double frequency, int n)
    {
        Stereo signal (n);

        for (int i = 0; i < n; ++i)
            signal.left[(size_t) i] = signal.right[(size_t) i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate);

        return signal;
    }

    float peak (const std::vector<float>& samples, size_t from)
    {
        float result = 0.0f;

        for (auto i = from; i < samples.size(); ++i)
            result = std::max (result, std::abs (samples[i]));

        return result;
    }
} // namespace

TEST (WetHighPass, SteadyCornerGivesTheBitsOfJucesFilter)
{
    // Renders without automation keep their output from before corner changes glided.
    for (double rate : { 44100.0, 192000.0 })
        for (float corner : { 10.0f, 300.0f, 10000.0f })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, corner " + std::to_string (corner));
            WetHighPass highPass;
            highPass.prepare (rate, corner);

            const auto& d = highPass.getDirectCoefficients();
            juce::dsp::IIR::Filter<float> reference (new juce::dsp::IIR::Coefficients<float> (d[0], d[1], d[2], 1.0f, d[3], d[4]));

            Stereo signal (4000);
            juce::Random random (3);

            for (auto& x : signal.left)
                x = random.nextFloat() - 0.5f + 0.3f;

            signal.right = signal.left;
            auto expected = signal.left;

            for (auto& x : expected)
                x = reference.processSample (x);

            highPass.process (signal.left.data(), signal.right.data(), 1000);
            highPass.process (signal.left.data() + 1000, signal.right.data() + 1000, 3000);

            for (size_t i = 0; i < expected.size(); ++i)
            {
                ASSERT_EQ (signal.left[i], expected[i]) << i;
                ASSERT_EQ (signal.right[i], expected[i]) << i;
            }
        }
}

TEST (WetHighPass, JumpingCornerStaysWithinTwiceTheHeldLevel)
{
    // A 1 kHz sine under a corner that jumps between 5 kHz and 12 Hz; swapping the
    // coefficients under the direct form's states rang at up to 90 times the level. A period
    // shorter than the glide makes every change land on a glide still under way.
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (double period : { 0.05, 0.003 })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, jumps every " + std::to_string (period) + " s");
            const auto n = (int) rate;
            const auto settled = (size_t) (rate / 10.0);
            const auto jump = (int) (period * rate);

            WetHighPass held;
            held.prepare (rate, 12.0f);
            auto reference = sine (rate, 1000.0, n);
            held.process (reference.left.data(), reference.right.data(), n);
            const auto heldLevel = peak (reference.left, settled);
            ASSERT_NEAR (heldLevel, 1.0f, 0.01f);

            WetHighPass moving;
            moving.prepare (rate, 12.0f);
            auto signal = sine (rate, 1000.0, n);

            for (int start = 0; start < n; start += jump)
            {
                moving.setFrequency ((start / jump) % 2 == 0 ? 5000.0f : 12.0f);
                const auto length = std::min (jump, n - start);
                moving.process (signal.left.data() + start, signal.right.data() + start, length);
            }

            EXPECT_LT (peak (signal.left, settled), 2.0f * heldLevel);
            EXPECT_EQ (signal.left, signal.right);
        }
}

TEST (WetHighPass, GlideEndsOnTheSteadyFilterOfTheNewCorner)
{
    // After the glide the direct form runs at the new corner, from states carried over: its
    // output meets that of a filter that stood at the new corner all along.
    constexpr double rate = 48000.0;
    const auto glide = (int) (WetHighPass::glideSeconds * rate);

    WetHighPass moved, standing;
    moved.prepare (rate, 5000.0f);
    standing.prepare (rate, 300.0f);

    auto a = sine (rate, 440.0, 24000), b = a;
    moved.process (a.left.data(), a.right.data(), 1000);
    moved.setFrequency (300.0f);
    moved.process (a.left.data() + 1000, a.right.data() + 1000, glide - 1);
    EXPECT_TRUE (moved.isGliding());
    moved.process (a.left.data() + 1000 + glide - 1, a.right.data() + 1000 + glide - 1, 23000 - glide + 1);
    EXPECT_FALSE (moved.isGliding());
    standing.process (b.left.data(), b.right.data(), 24000);

    WetHighPass fresh;
    fresh.prepare (rate, 300.0f);
    EXPECT_EQ (moved.getDirectCoefficients(), fresh.getDirectCoefficients());

    // The two differ only by the glide's transient, which has died away after a few periods
    // of the corner.
    for (size_t i = 12000; i < 24000; ++i)
        ASSERT_NEAR (a.left[i], b.left[i], 1.0e-4f) << i;
}

TEST (WetHighPass, GlideToTheSameCornerChangesOnlyRounding)
{
    // The states pass into the state-variable form and back again without a seam: a glide that
    // goes nowhere leaves the output as it was, but for rounding.
    for (float corner : { 300.0f, 5000.0f })
    {
        SCOPED_TRACE (corner);
        WetHighPass glided, steady;
        glided.prepare (48000.0, corner);
        steady.prepare (48000.0, corner);

        Stereo a (6000);
        juce::Random random (9);

        for (auto& x : a.left)
            x = random.nextFloat() - 0.5f;

        a.right = a.left;
        auto b = a;

        glided.process (a.left.data(), a.right.data(), 1000);
        glided.setFrequency (corner);
        glided.process (a.left.data() + 1000, a.right.data() + 1000, 5000);
        steady.process (b.left.data(), b.right.data(), 6000);

        for (size_t i = 0; i < a.left.size(); ++i)
            ASSERT_NEAR (a.left[i], b.left[i], 2.0e-5f) << i;
    }
}
