/*
 * Tests the processor's undo history as an editor drives it: each commitSnapshot compares the full
 * state with the last snapshot, and a difference becomes a step on undoStack only on a commit made
 * with the button up. undo and redo move steps between undoStack and redoStack, at most five are
 * kept, and a new step empties redoStack. A listener counts the reports that say more than
 * parameters changed, and the modified marker compares the state with referenceSnapshot, which
 * markClean resets. Helpers from StateHelpers set and read the "feedback" parameter in plain
 * units, whose starting value the tests take to be 30.
 */
#include <gtest/gtest.h>

#include "StateHelpers.h"

#include <functional>

using namespace StateHelpers;

namespace
{
    /** A processor with an editor's view of it: the panel timer's tick is a commit. */
    struct UndoHistory : testing::Test
    {
        // Commits once on construction, so every test starts with a snapshot to compare against
        // and an empty undo stack.
        UndoHistory() { tick(); }

        // A true mouseDown stands for a held button: per the tests, such commits add no step until
        // the next commit made with it released.
        void tick (bool mouseDown = false) { processor.commitSnapshot (mouseDown); }

        void change (float feedback) { setPlain (processor, "feedback", feedback); }

        float feedback() { return plain (processor, "feedback"); }

        TarnwickProcessor processor;
    };
} // namespace

TEST_F (UndoHistory, FirstCommitOnlyTakesTheSnapshot)
{
    EXPECT_TRUE (processor.currentSnapshot.isEquivalentTo (processor.getFullState()));
    EXPECT_TRUE (processor.undoStack.empty());

    // Also while a button is held: there is nothing to compare with yet.
    TarnwickProcessor held;
    held.commitSnapshot (true);
    EXPECT_TRUE (held.currentSnapshot.isValid());
    EXPECT_TRUE (held.undoStack.empty());
}

TEST_F (UndoHistory, AGestureBecomesOneStepWhenTheButtonIsReleased)
{
    // Twenty changes, 31 to 50, each committed while the button is held, as one drag would make
    // them.
    for (int i = 1; i <= 20; ++i)
    {
        change (30.0f + (float) i);
        tick (true);
    }

    // Nothing is pushed while the button is held; the release commit then pushes the whole gesture
    // as one step.
    EXPECT_TRUE (processor.undoStack.empty());
    tick();
    ASSERT_EQ (processor.undoStack.size(), 1u);

    processor.undo();
    // Undo goes back to the value before the gesture, 30, not to any value in between, such as 49.
    EXPECT_EQ (feedback(), 30.0f);
}

TEST_F (UndoHistory, KeepsTheLastFiveSteps)
{
    // Seven steps from 30: 30→10, 10→20, ..., 60→70. Only the last five are kept, so the oldest
    // one that can be undone starts at 20.
    for (int i = 1; i <= 7; ++i)
    {
        change (10.0f * (float) i);
        tick();
    }

    EXPECT_EQ (processor.undoStack.size(), 5u);

    for (int i = 0; i < 5; ++i)
        processor.undo();

    EXPECT_EQ (feedback(), 20.0f);
    EXPECT_TRUE (processor.undoStack.empty());
    EXPECT_EQ (processor.redoStack.size(), 5u);

    // An undo with an empty undo stack changes neither the state nor the redo stack.
    processor.undo();
    EXPECT_EQ (feedback(), 20.0f);
    EXPECT_EQ (processor.redoStack.size(), 5u);

    for (int i = 0; i < 5; ++i)
        processor.redo();

    EXPECT_EQ (feedback(), 70.0f);
    EXPECT_EQ (processor.undoStack.size(), 5u);
    EXPECT_TRUE (processor.redoStack.empty());
}

TEST_F (UndoHistory, UndoCommitsAChangeNotYetTicked)
{
    change (40.0f);
    tick();
    // This change has not been committed: undo must commit it first, or redo could not bring 50
    // back.
    change (50.0f);

    processor.undo();
    EXPECT_EQ (feedback(), 40.0f);

    processor.redo();
    EXPECT_EQ (feedback(), 50.0f);
}

TEST_F (UndoHistory, ANewChangeEndsRedo)
{
    change (40.0f);
    tick();
    processor.undo();
    ASSERT_EQ (processor.redoStack.size(), 1u);

    // Committing a new change after an undo clears the redo list, so the redo that follows finds
    // nothing and 60 stays.
    change (60.0f);
    tick();
    EXPECT_TRUE (processor.redoStack.empty());

    processor.redo();
    EXPECT_EQ (feedback(), 60.0f);
}

TEST_F (UndoHistory, CoversTheWholeStateButNotTheSettings)
{
    // Preset name, a curve value, a band state and a parameter are all changed through one
    // applyState and committed as a single step.
    auto tree = processor.getFullState();
    tree.setProperty ("presetName", "Bubble Drums", nullptr);
    tree.getChildWithName ("CURVES").setProperty ("b0c0", "0.9", nullptr);
    tree.getChildWithName ("CURVES").setProperty ("state", "2", nullptr);
    tree.getChildWithProperty ("id", "feedback").setProperty ("value", 75.0, nullptr);
    processor.applyState (tree);
    // The mix lock and the editor width are changed before the same commit, yet undo leaves them
    // as they are: they are settings outside the history.
    processor.mixLocked.store (true);
    processor.editorWidth = 1200;
    tick();

    processor.undo();

    EXPECT_FALSE (processor.parameters.state.hasProperty ("presetName"));
    EXPECT_EQ (processor.curveSlots[0][0][0].load(), TarnwickProcessor::defaultCurveValue (0, 0, 0));
    EXPECT_EQ (processor.bandState[0].load(), CurveModel::bandOn);
    EXPECT_EQ (feedback(), 30.0f);
    EXPECT_TRUE (processor.mixLocked.load());
    EXPECT_EQ (processor.editorWidth, 1200);

    processor.redo();
    EXPECT_EQ (processor.parameters.state["presetName"].toString(), "Bubble Drums");
    EXPECT_EQ (processor.curveSlots[0][0][0].load(), 0.9f);
    EXPECT_EQ (processor.bandState[0].load(), CurveModel::bandLocked);
    EXPECT_EQ (feedback(), 75.0f);
}

TEST_F (UndoHistory, RestoringLeavesTheSnapshotAsItWas)
{
    // Applying a tree fills in missing parameters and takes its curves out: a stored snapshot,
    // which the lists share, must never be that tree.
    const auto snapshot = treeOf (R"(<PARAMS><CURVES b0c0="0.25"/></PARAMS>)");
    const auto original = snapshot.createCopy();

    processor.restoreSnapshot (snapshot);

    EXPECT_TRUE (snapshot.isEquivalentTo (original));
    EXPECT_EQ (processor.curveSlots[0][0][0].load(), 0.25f);
    // After restoring, the current snapshot matches the full state, so the next commit sees no
    // change and pushes no step.
    EXPECT_TRUE (processor.currentSnapshot.isEquivalentTo (processor.getFullState()));
}

TEST_F (UndoHistory, AHostRestoreBecomesAStepThatCanBeUndone)
{
    change (40.0f);
    tick();

    TarnwickProcessor other;
    setPlain (other, "feedback", 90.0f);
    // A state the host restores pushes no step by itself; the next commit sees it as a change like
    // any other, so the stack goes from 1 to 2.
    restoreState (processor, saveState (other));
    EXPECT_EQ (processor.undoStack.size(), 1u);
    tick();
    EXPECT_EQ (processor.undoStack.size(), 2u);

    processor.undo();
    EXPECT_EQ (feedback(), 40.0f);
}

// Counts audioProcessorChanged calls that flag nonParameterStateChanged. Parameter changes and a
// host restore are reported to the host through other paths and count 0 here; a held stroke counts
// once at its release commit, and a stroke with its undo and redo counts three, one for each.
TEST (HostReport, OnceAtTheEndOfEachGestureThatChangesMoreThanParameters)
{
    struct Reports : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            count += details.nonParameterStateChanged ? 1 : 0;
        }

        int count = 0;
    };

    // A saved state from another instance in which a curve value, a band state and the mix lock
    // differ from the defaults.
    const auto restoredCurves = []
    {
        TarnwickProcessor other;
        other.curveSlots[4][1][9].store (0.125f);
        other.bandState[9].store (CurveModel::bandLocked);
        other.mixLocked.store (true);
        return saveState (other);
    }();

    // Each action runs on an instance with an open editor, whose timer then ticks once more.
    const struct
    {
        const char* name;
        std::function<void (TarnwickProcessor&)> act;
        int reports;
    } cases[]{
        { "nothing", [] (TarnwickProcessor&) {}, 0 },
        { "a parameter", [] (TarnwickProcessor& p)
          { setPlain (p, "feedback", 80.0f); },
          0 },
        { "a state the host restored", [&] (TarnwickProcessor& p)
          { restoreState (p, restoredCurves); },
          0 },
        { "a curve value", [] (TarnwickProcessor& p)
          { p.curveSlots[2][0][5].store (0.3f); },
          1 },
        { "a band state", [] (TarnwickProcessor& p)
          { p.bandState[3].store (CurveModel::bandOff); },
          1 },
        { "the mix lock", [] (TarnwickProcessor& p)
          { p.mixLocked.store (true); },
          1 },
        { "the dice", [] (TarnwickProcessor& p)
          { p.randomiseWithNewSeed(); },
          1 },
        { "a factory preset", [] (TarnwickProcessor& p)
          { p.loadFactoryPreset (3); },
          1 },
        { "a stroke, while the button is held",
          [] (TarnwickProcessor& p)
          {
              for (int band = 0; band < 4; ++band)
              {
                  p.curveSlots[0][0][band].store (0.9f);
                  p.commitSnapshot (true);
              }
          },
          1 },
        { "a stroke, its undo and redo",
          [] (TarnwickProcessor& p)
          {
              p.curveSlots[0][0][0].store (0.9f);
              p.commitSnapshot (false);
              p.undo();
              p.commitSnapshot (false);
              p.redo();
          },
          3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TarnwickProcessor processor;
        Reports reports;
        processor.addListener (&reports);
        // The first commit only takes the snapshot; without it the action would have nothing to be
        // compared with.
        processor.commitSnapshot (false);

        c.act (processor);
        // Two commits after the action: the second checks that a report is not sent again for the
        // same change.
        processor.commitSnapshot (false);
        processor.commitSnapshot (false);
        EXPECT_EQ (reports.count, c.reports);

        processor.removeListener (&reports);
    }
}

//==============================================================================
TEST (ModifiedMarker, FollowsTheReference)
{
    // isModified compares the current state with the reference snapshot, so a value set back to
    // what it was clears the marker, and markClean makes the current state the new reference.
    TarnwickProcessor processor;
    EXPECT_FALSE (processor.isModified());

    setPlain (processor, "feedback", 31.0f);
    EXPECT_TRUE (processor.isModified());

    setPlain (processor, "feedback", 30.0f);
    EXPECT_FALSE (processor.isModified());

    processor.bandState[4].store (CurveModel::bandOff);
    EXPECT_TRUE (processor.isModified());

    processor.markClean();
    EXPECT_FALSE (processor.isModified());
}

TEST (ModifiedMarker, CurvesCountToTheLastBit)
{
    // 0.5000001 is saved as itself, not as 0.5, and can move an echo by a sample: a change like
    // any other, which undo takes back exactly.
    TarnwickProcessor processor;
    processor.commitSnapshot (false);

    processor.curveSlots[5][1][9].store (0.5000001f);
    // The comparison is exact: a change in the seventh decimal still becomes an undo step.
    processor.commitSnapshot (false);
    EXPECT_TRUE (processor.isModified());
    EXPECT_EQ (processor.undoStack.size(), 1u);

    processor.undo();
    // Undo restores the exact value 0.5 and with it the unmodified marker.
    EXPECT_EQ (processor.curveSlots[5][1][9].load(), 0.5f);
    EXPECT_FALSE (processor.isModified());

    processor.redo();
    EXPECT_EQ (processor.curveSlots[5][1][9].load(), 0.5000001f);
}

TEST (ModifiedMarker, SeesEveryCurveValue)
{
    // The full state formats a curve again only when one of its values changed.
    TarnwickProcessor processor;

    // Each of the slot × curve × band values is moved by 0.25, which stays within 0..1, and then
    // set back.
    for (int slot = 0; slot < CurveModel::numSlots; ++slot)
    {
        for (int curve = 0; curve < CurveModel::numCurves; ++curve)
        {
            for (int band = 0; band < CurveModel::numBands; ++band)
            {
                auto& value = processor.curveSlots[slot][curve][band];
                const auto before = value.load();

                value.store (before > 0.5f ? before - 0.25f : before + 0.25f);
                EXPECT_TRUE (processor.isModified()) << "slot " << slot << ", curve " << curve << ", band " << band;

                value.store (before);
                EXPECT_FALSE (processor.isModified()) << "slot " << slot << ", curve " << curve << ", band " << band;
            }
        }
    }
}

TEST (ModifiedMarker, OnWithoutAReference)
{
    TarnwickProcessor processor;
    // With an empty reference there is nothing to match, so the state counts as modified.
    processor.referenceSnapshot = {};
    EXPECT_TRUE (processor.isModified());
}
