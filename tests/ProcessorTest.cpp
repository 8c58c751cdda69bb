/*
 * Checks what the processor reports to a host, which bus layouts it accepts, and what a new
 * instance holds. It also checks the default delay curves and band edges from CurveModel. Each
 * test constructs its own processor, and none of them calls prepareToPlay.
 */
#include <gtest/gtest.h>

#include "processor/TarnwickProcessor.h"

using juce::AudioChannelSet;

// The host sees a fixed 10 s tail, no MIDI in or out, no double precision, zero latency, and one
// stereo input bus and one stereo output bus.
TEST (Processor, HostFacingAnswers)
{
    TarnwickProcessor processor;
    EXPECT_EQ (processor.getName(), "Tarnwick");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 10.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getLatencySamples(), 0);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // There is a single program, so the out-of-range switch and the rename change nothing, as the
    // next two checks show.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), AudioChannelSet::stereo());
}

// A layout is accepted only when input and output are both mono or both stereo. Mismatched,
// disabled, and LCR, quadraphonic or 5.1 layouts are refused.
TEST (Processor, BusLayoutRule)
{
    struct Case
    {
        AudioChannelSet in, out;
        bool accepted;
    };

    const Case cases[] {
        { AudioChannelSet::mono(), AudioChannelSet::mono(), true },
        { AudioChannelSet::stereo(), AudioChannelSet::stereo(), true },
        { AudioChannelSet::mono(), AudioChannelSet::stereo(), false },
        { AudioChannelSet::stereo(), AudioChannelSet::mono(), false },
        { AudioChannelSet::disabled(), AudioChannelSet::stereo(), false },
        { AudioChannelSet::disabled(), AudioChannelSet::mono(), false },
        { AudioChannelSet::stereo(), AudioChannelSet::disabled(), false },
        { AudioChannelSet::create5point1(), AudioChannelSet::create5point1(), false },
        { AudioChannelSet::createLCR(), AudioChannelSet::createLCR(), false },
        { AudioChannelSet::quadraphonic(), AudioChannelSet::stereo(), false },
    };

    TarnwickProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in.getDescription() + " -> " + c.out.getDescription());
        // One input bus and one output bus, which matches the processor's own bus count.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted);
    }
}

// A new instance has centred pan curves and the computed default delay curves in every slot, every
// band on and a zeroed level history. It also has empty undo and redo stacks, no current snapshot
// and a valid reference snapshot.
TEST (Processor, NewInstanceState)
{
    TarnwickProcessor processor;
    for (int slot = 0; slot < CurveModel::numSlots; ++slot)
        for (int band = 0; band < CurveModel::numBands; ++band)
        {
            EXPECT_EQ (processor.curveSlots[slot][CurveModel::panCurve][band].load(), 0.5f);
            EXPECT_EQ (processor.curveSlots[slot][CurveModel::delayCurve][band].load(),
                       TarnwickProcessor::defaultCurveValue (CurveModel::delayCurve, band, slot));
        }

    for (auto& state : processor.bandState)
        EXPECT_EQ (state.load(), CurveModel::bandOn);

    for (auto& level : processor.levelHistory)
        EXPECT_EQ (level.load(), 0.0f);

    EXPECT_EQ (processor.levelHistoryIndex.load(), 0);
    EXPECT_FALSE (processor.mixLocked.load());
    EXPECT_EQ (processor.editorWidth, 0);
    EXPECT_TRUE (processor.undoStack.empty());
    EXPECT_TRUE (processor.redoStack.empty());
    EXPECT_FALSE (processor.currentSnapshot.isValid());
    EXPECT_TRUE (processor.referenceSnapshot.isValid());
}

// Construction and destruction must not depend on prepareToPlay having run, repeated three times
// in a row.
TEST (Processor, DestroyedCleanlyWithoutPrepare)
{
    for (int i = 0; i < 3; ++i)
        TarnwickProcessor processor;
}

// Curve 0 runs in a straight line across the 16 bands. Slot s starts at 0.1 + s * 0.5 / 7 and ends
// at 0.6 - s * 0.5 / 7, so slot 3 ends at 0.6 - 0.214286 = 0.385714.
TEST (CurveModel, DefaultDelayCurves)
{
    // To six significant digits.
    const float expected[8][6] {
        { 0.1f, 0.133333f, 0.333333f, 0.366667f, 0.566667f, 0.6f },
        { 0.171429f, 0.195238f, 0.338095f, 0.361905f, 0.504762f, 0.528571f },
        { 0.242857f, 0.257143f, 0.342857f, 0.357143f, 0.442857f, 0.457143f },
        { 0.314286f, 0.319048f, 0.347619f, 0.352381f, 0.380952f, 0.385714f },
        { 0.385714f, 0.380952f, 0.352381f, 0.347619f, 0.319048f, 0.314286f },
        { 0.457143f, 0.442857f, 0.357143f, 0.342857f, 0.257143f, 0.242857f },
        { 0.528571f, 0.504762f, 0.361905f, 0.338095f, 0.195238f, 0.171429f },
        { 0.6f, 0.566667f, 0.366667f, 0.333333f, 0.133333f, 0.1f },
    };
    // These bands sample both ends and the middle of each line.
    const int bands[6] { 0, 1, 7, 8, 14, 15 };

    for (int slot = 0; slot < 8; ++slot)
        for (int i = 0; i < 6; ++i)
        {
            SCOPED_TRACE ("slot " + juce::String (slot) + " band " + juce::String (bands[i]));
            // 5e-7 covers the rounding of the table to six significant digits.
            EXPECT_NEAR (TarnwickProcessor::defaultCurveValue (0, bands[i], slot), expected[slot][i], 5.0e-7f);
        }

    // Curve 1 is flat at 0.5 for every slot and band.
    for (int slot = 0; slot < 8; ++slot)
        for (int band = 0; band < 16; ++band)
            EXPECT_EQ (TarnwickProcessor::defaultCurveValue (1, band, slot), 0.5f);
}

TEST (CurveModel, BandEdges)
{
    // Seventeen edges bound the 16 bands, from 20 Hz to 19000 Hz, and each edge must lie above the
    // one before.
    EXPECT_EQ (CurveModel::bandEdges[0], 20.0);
    EXPECT_EQ (CurveModel::bandEdges[16], 19000.0);
    for (int b = 0; b < 16; ++b)
        EXPECT_LT (CurveModel::bandEdges[b], CurveModel::bandEdges[b + 1]);
}
