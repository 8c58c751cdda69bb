/*
 * Tests TarnwickProcessor::randomise driven by a seeded juce::Random. Fixed seeds must reproduce
 * recorded parameter and curve values. The number of draws taken depends only on whether tonal was
 * chosen. Keeping the mix leaves every other outcome unchanged, and a zero step gives flat delay
 * curves. Values must stay inside their ranges over 200 seeds, and randomiseWithNewSeed must
 * honour the mix lock. Parameters are read and written in plain units through StateHelpers.
 */
#include <gtest/gtest.h>

#include "StateHelpers.h"
#include "processor/Parameters.h"
#include "processor/TarnwickProcessor.h"

namespace
{
    using StateHelpers::plain;
    using StateHelpers::setPlain;

    namespace P = ParameterIds;

    // Draws that randomise takes from the generator: 10 single draws and a processing coin, 33 per
    // slot, and a release coin only when tonal was chosen.
    int drawsMade (bool tonal)
    {
        // DrawOrderDependsOnlyOnTonal skips this many draws on a second generator of the same
        // seed; if the next ints then match, randomise took exactly this many.
        return 11 + CurveModel::numSlots * 33 + (tonal ? 1 : 0);
    }

    // Expected plain values after randomising from one seed, with each switch recorded as a bool
    // and compared as 1 or 0.
    struct SeedCase
    {
        juce::int64 seed;
        float scale, feedback, smoothing, morph, hp, mix;
        bool warp, tonal, release, saturate, pingPong;
        float width;
        // The first slot's delay curve for the first four bands, compared exactly.
        float delays[4];
    };
} // namespace

TEST (Randomiser, SeedsReproduceTheirSettings)
{
    const SeedCase cases[] {
        { 1, 78.6f, 76.7f, 113.0f, 79.43f, 61.0f, 35.9f, false, true, false, false, false, 83.3f, { 0.733f, 0.541f, 0.533f, 0.386f } },
        { 42, 76.1f, 79.8f, 159.0f, 41.21f, 87.0f, 33.3f, false, true, true, true, false, 94.8f, { 0.785f, 0.83f, 0.653f, 0.745f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seed);
        TarnwickProcessor processor;
        juce::Random random (c.seed);
        // The second argument is the step that ZeroStepGivesFlatDelayCurves sets to zero; false
        // lets the mix be drawn.
        processor.randomise (random, 0.2f, false);

        // inKey is expected on for both seeds; the others come from the case, within a 1e-4
        // tolerance.
        const std::pair<const char*, float> values[] {
            { P::scale, c.scale },
            { P::feedback, c.feedback },
            { P::smoothing, c.smoothing },
            { P::morph, c.morph },
            { P::hp, c.hp },
            { P::mix, c.mix },
            { P::warp, c.warp ? 1.0f : 0.0f },
            { P::tonal, c.tonal ? 1.0f : 0.0f },
            { P::release, c.release ? 1.0f : 0.0f },
            { P::inKey, 1.0f },
            { P::processing, c.saturate ? 1.0f : 0.0f },
            { P::pingPong, c.pingPong ? 1.0f : 0.0f },
            { P::width, c.width },
        };

        for (const auto& [id, value] : values)
            EXPECT_NEAR (plain (processor, id), value, 1.0e-4f) << id;

        for (int band = 0; band < 4; ++band)
            EXPECT_EQ (processor.curveSlots[0][CurveModel::delayCurve][band].load(), c.delays[band]) << band;
    }

    TarnwickProcessor processor;
    juce::Random random (1);
    processor.randomise (random, 0.2f, false);
    // Pan points are not rounded to thousandths the way delays are, so they are compared through
    // their text form.
    const char* pans[] { "0.41193", "0.560642", "0.619423", "0.353916" };

    for (int band = 0; band < 4; ++band)
        EXPECT_EQ (juce::String (processor.curveSlots[0][CurveModel::panCurve][band].load()), pans[band]) << band;
}

TEST (Randomiser, DrawOrderDependsOnlyOnTonal)
{
    // Seed 123456789 does not choose tonal, so release is set off without a draw; the mix draw is
    // made whether or not the mix is kept.
    const juce::int64 notTonal = 123456789;

    for (const juce::int64 seed : { juce::int64 { 1 }, notTonal, juce::int64 { 42 } })
    {
        for (const bool keepMix : { false, true })
        {
            SCOPED_TRACE (juce::String (seed) + (keepMix ? " keeping the mix" : ""));
            TarnwickProcessor processor;
            juce::Random random (seed);
            processor.randomise (random, 0.2f, keepMix);

            juce::Random reference (seed);
            // Whether tonal was chosen is read back from the processor, so the expected count adds
            // one draw only when it came out on.
            for (int i = drawsMade (plain (processor, P::tonal) > 0.5f); --i >= 0;)
                reference.nextInt();

            EXPECT_EQ (random.nextInt(), reference.nextInt());
        }
    }

    juce::Random firstDraw (notTonal);
    EXPECT_GE (firstDraw.nextFloat(), 0.3f);
}

TEST (Randomiser, KeepingTheMixChangesNothingElse)
{
    TarnwickProcessor free, kept;
    // 12.3 lies below the 25 to 60 range that randomise draws the mix from, so a kept value cannot
    // pass for a drawn one.
    setPlain (kept, P::mix, 12.3f);
    const auto keptMix = plain (kept, P::mix);

    juce::Random first (42), second (42);
    free.randomise (first, 0.2f, false);
    kept.randomise (second, 0.2f, true);

    EXPECT_EQ (plain (kept, P::mix), keptMix);

    for (auto* parameter : free.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        if (id != P::mix)
        {
            EXPECT_EQ (plain (free, id.toRawUTF8()), plain (kept, id.toRawUTF8())) << id;
        }
    }

    // Every point of every slot and curve must match, which holds only if keeping the mix still
    // consumes the mix draw.
    for (int slot = 0; slot < CurveModel::numSlots; ++slot)
        for (int curve = 0; curve < CurveModel::numCurves; ++curve)
            for (int band = 0; band < CurveModel::numBands; ++band)
                EXPECT_EQ (free.curveSlots[slot][curve][band].load(), kept.curveSlots[slot][curve][band].load());
}

TEST (Randomiser, ZeroStepGivesFlatDelayCurves)
{
    TarnwickProcessor processor;
    juce::Random random (7);
    processor.randomise (random, 0.0f, false);

    for (auto& slot : processor.curveSlots)
    {
        const auto start = slot[CurveModel::delayCurve][0].load();
        // The flat value must still lie on a thousandth.
        EXPECT_EQ (std::round (start * 1000.0f) / 1000.0f, start);

        for (auto& value : slot[CurveModel::delayCurve])
            EXPECT_EQ (value.load(), start);
    }
}

TEST (Randomiser, ValuesStayInTheirRanges)
{
    TarnwickProcessor processor;
    // filter, output and mixLocked are read back after all 200 seeds, so randomise must leave each
    // of them alone.
    setPlain (processor, P::filter, 2.0f);
    setPlain (processor, P::output, -15.0f);
    const auto filter = plain (processor, P::filter);
    const auto output = plain (processor, P::output);
    // randomise takes keepMix from its caller; the lock itself is never its to change.
    processor.mixLocked = true;

    const std::tuple<const char*, float, float> ranges[] {
        { P::scale, 20.0f, 100.0f },
        { P::feedback, 20.0f, 85.0f },
        { P::smoothing, 0.0f, 300.0f },
        { P::morph, 0.0f, 100.0f },
        { P::hp, 10.0f, 150.0f },
        { P::mix, 25.0f, 60.0f },
        { P::width, 50.0f, 150.0f },
    };

    for (juce::int64 seed = 100; seed < 300; ++seed)
    {
        // Each seed starts with every band locked, and afterwards each band must be bandOn, so
        // randomise resets band states even when locked.
        for (auto& state : processor.bandState)
            state = CurveModel::bandLocked;

        juce::Random random (seed);
        processor.randomise (random, 0.2f, false);

        for (const auto& [id, low, high] : ranges)
        {
            EXPECT_GE (plain (processor, id), low) << id << " seed " << seed;
            EXPECT_LE (plain (processor, id), high) << id << " seed " << seed;
        }

        for (auto& slot : processor.curveSlots)
        {
            for (int band = 0; band < CurveModel::numBands; ++band)
            {
                const auto delay = slot[CurveModel::delayCurve][band].load();
                const auto pan = slot[CurveModel::panCurve][band].load();
                EXPECT_EQ (std::round (delay * 1000.0f) / 1000.0f, delay);
                EXPECT_TRUE (delay >= 0.0f && delay <= 1.0f) << delay;
                // Pan points stay between 0.2 and 0.8 in every slot and band.
                EXPECT_TRUE (pan >= 0.2f && pan <= 0.8f) << pan;
            }
        }

        for (auto& state : processor.bandState)
            EXPECT_EQ (state.load(), CurveModel::bandOn);
    }

    EXPECT_EQ (plain (processor, P::filter), filter);
    EXPECT_EQ (plain (processor, P::output), output);
    EXPECT_TRUE (processor.mixLocked.load());
}

TEST (Randomiser, NewSeedHonoursTheMixLock)
{
    TarnwickProcessor processor;
    setPlain (processor, P::mix, 12.3f);
    const auto lockedMix = plain (processor, P::mix);

    processor.mixLocked = true;
    // With the lock on, the new seed's randomise must keep the mix at the value below its drawn
    // range.
    processor.randomiseWithNewSeed();
    EXPECT_EQ (plain (processor, P::mix), lockedMix);

    processor.mixLocked = false;
    processor.randomiseWithNewSeed();
    // Unlocked, the mix is drawn again and lands in the same 25 to 60 range that
    // ValuesStayInTheirRanges checks.
    EXPECT_GE (plain (processor, P::mix), 25.0f);
    EXPECT_LE (plain (processor, P::mix), 60.0f);
}
