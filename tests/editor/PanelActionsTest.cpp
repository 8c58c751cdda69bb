/*
 * Drives the panel as a user or host would and checks the effects on the processor: undo and redo
 * of gestures, the dice and mix lock, the stereo and ping-pong pair, the caution sign, the radio
 * rows and their accents, and skins shared between editors. Much of the panel follows the
 * processor only on its 100 ms timer. The fixture's tick therefore calls that callback directly
 * between short message-loop runs, and tests tick wherever the panel must catch up.
 * HeldMouseButton keeps a button held so that a drag can span several ticks before its release.
 */
#include "PanelTestSupport.h"

#include "editor/Palette.h"

#include <set>

using namespace panel_test;

namespace
{
    struct PanelActions : public EditorFixture
    {
        PanelActions() { openEditor(); }

        // Returns the parameter's value in its own range rather than 0 to 1, the same numbers the
        // knobs are set with.
        float parameter (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

        /** One tick of the panel's 100 ms timer, called as the timer calls it, so that a late
            timer on a loaded machine cannot make a test miss it. What is pending (a slider's
            asynchronous change) runs before it, and what it posts runs after it.
        */
        static void tick (TarnwickPanel& panelToTick)
        {
            runMessageLoop (20);
            static_cast<juce::Timer&> (panelToTick).timerCallback();
            runMessageLoop (20);
        }

        void tick() { tick (panel()); }
    };

    /** Holds a mouse button down for the panel timer while it lives. */
    struct HeldMouseButton
    {
        // Sets JUCE's global left-button flag; the test below expects the panel to hold back an
        // undo step while it is set.
        HeldMouseButton() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withFlags (juce::ModifierKeys::leftButtonModifier); }
        // Clearing every mouse button lets the next tick see the gesture as released.
        ~HeldMouseButton() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons(); }
    };
} // namespace

TEST_F (PanelActions, AGestureBecomesOneUndoStepOnlyAfterItsRelease)
{
    auto& p = panel();
    EXPECT_FALSE (p.undoIcon.isEnabled());

    {
        HeldMouseButton held;
        // Moves the parameter through the slider's attachment, as a drag would, while the button
        // is still held.
        p.knobs[1].slider.setValue (60.0); // feedback, dragged over several ticks
        tick();
        p.knobs[1].slider.setValue (70.0);
        tick();
        // Two moves while held give no step at all, not one per tick.
        EXPECT_TRUE (processor.undoStack.empty());
        EXPECT_FALSE (p.undoIcon.isEnabled());
    }

    // The first tick after the release records the whole drag, from 30 to 70, as a single step.
    tick();
    EXPECT_EQ (processor.undoStack.size(), 1u);
    EXPECT_TRUE (p.undoIcon.isEnabled());

    click (p.undoIcon);
    // Undo returns to the value from before the drag, 30, not to the 60 in the middle of it.
    EXPECT_FLOAT_EQ (parameter ("feedback"), 30.0f);
    tick();
    // The icons change on the tick, not on the click.
    EXPECT_FALSE (p.undoIcon.isEnabled());
    EXPECT_TRUE (p.redoIcon.isEnabled());

    click (p.redoIcon);
    EXPECT_FLOAT_EQ (parameter ("feedback"), 70.0f);
    tick(); // the icons follow the stacks on the panel's tick, as a user's next click would see
    click (p.undoIcon);
    EXPECT_FLOAT_EQ (parameter ("feedback"), 30.0f);

    // A new change after an undo drops what could have been redone.
    p.knobs[0].slider.setValue (20.0);
    tick();
    // Knob 0's change is recorded on this tick and clears the redo stack.
    EXPECT_TRUE (processor.redoStack.empty());
    EXPECT_FALSE (p.redoIcon.isEnabled());
}

TEST_F (PanelActions, UndoBeforeTheNextTickUndoesTheChangeJustMade)
{
    auto& p = panel();
    // A curve value written directly, as a band-view edit writes it, counts as a change on the
    // next tick.
    processor.curveSlots[0][0][3] = 0.9f;
    tick();
    ASSERT_TRUE (p.undoIcon.isEnabled());

    // No tick between this change and the click.
    p.stopTimer();
    processor.curveSlots[0][0][3] = 0.1f;
    click (p.undoIcon);
    // The click first records the pending 0.9 to 0.1 change and then undoes it, so one step stays
    // on undo and that step moves to redo.
    EXPECT_EQ (processor.curveSlots[0][0][3].load(), 0.9f);
    EXPECT_EQ (processor.undoStack.size(), 1u);
    EXPECT_EQ (processor.redoStack.size(), 1u);

    click (p.undoIcon);
    // The second undo reaches the default of curve 0, band 3, slot 0, as defaultCurveValue takes
    // curve, band and slot in that order.
    EXPECT_EQ (processor.curveSlots[0][0][3].load(), TarnwickProcessor::defaultCurveValue (0, 3, 0));

    // Until the next tick disables it, the icon can be clicked with nothing left to undo.
    click (p.undoIcon);
    // An undo with an empty stack leaves both stacks as they were: nothing to undo and the same
    // two steps to redo.
    EXPECT_TRUE (processor.undoStack.empty());
    EXPECT_EQ (processor.redoStack.size(), 2u);
}

TEST_F (PanelActions, EachDiceThrowShowsAFaceAndIsOneUndoStep)
{
    auto& p = panel();
    click (p.dice);
    // The first throw is recorded as one undo step once the tick has run.
    tick();
    EXPECT_EQ (processor.undoStack.size(), 1u);

    std::set<int> faces;

    for (int i = 0; i < 12; ++i)
    {
        click (p.dice);
        // Reads the face after each of twelve throws; all faces must lie in 1 to 6, and at least
        // two must differ.
        faces.insert (p.dice.face);
    }

    EXPECT_GE (*faces.begin(), 1);
    EXPECT_LE (*faces.rbegin(), 6);
    EXPECT_GT (faces.size(), 1u);
}

TEST_F (PanelActions, TheLockKeepsMixFromTheDiceAndFollowsTheProcessor)
{
    auto& p = panel();
    // The click sets the processor's flag at once, with no tick needed.
    click (p.lockIcon);
    EXPECT_TRUE (processor.mixLocked.load());

    const auto mix = parameter ("mix");
    const auto feedback = parameter ("feedback");
    click (p.dice);
    EXPECT_EQ (parameter ("mix"), mix);
    // Feedback moved and mix did not, so the dice ran and skipped the locked mix.
    EXPECT_NE (parameter ("feedback"), feedback);

    // The icon follows a lock that comes from elsewhere, such as a restored host state.
    processor.mixLocked = false;
    // Only the tick brings the icon in line with the processor's flag.
    tick();
    EXPECT_FALSE (p.lockIcon.getToggleState());
}

TEST_F (PanelActions, StereoShowsTheOppositeOfPingPongWhoeverChangesIt)
{
    auto& p = panel();
    // Sets the parameter as a host would, not through either button.
    AudioTest::setParameter (processor, "pingPong", 1.0f);
    runMessageLoop (100); // the attachment follows asynchronously, as with host automation
    EXPECT_TRUE (p.pingPongButton.getToggleState());
    EXPECT_FALSE (p.stereoButton.getToggleState());

    click (p.stereoButton);
    // Stereo has no parameter of its own, and clicking it writes pingPong = 0.
    EXPECT_EQ (parameter ("pingPong"), 0.0f);
    EXPECT_FALSE (p.pingPongButton.getToggleState());
    EXPECT_TRUE (p.stereoButton.getToggleState());

    // Stereo while stereo is already on changes nothing.
    click (p.stereoButton);
    // A second click on stereo must not toggle pingPong back to 1.
    EXPECT_EQ (parameter ("pingPong"), 0.0f);
    EXPECT_TRUE (p.stereoButton.getToggleState());

    click (p.pingPongButton);
    EXPECT_EQ (parameter ("pingPong"), 1.0f);
    EXPECT_FALSE (p.stereoButton.getToggleState());
}

TEST_F (PanelActions, CautionFollowsTonalAndReleaseWithinATick)
{
    auto& p = panel();
    // Tonal on its own is not the loud case.
    click (p.toggleButtons[2]); // Tonal
    tick();
    EXPECT_FALSE (p.caution.isVisible());

    click (p.toggleButtons[1]); // Release
    tick();
    // Release and Tonal together show the sign and its label after the next tick.
    EXPECT_TRUE (p.caution.isVisible());
    EXPECT_TRUE (p.cautionLabel.isVisible());

    click (p.toggleButtons[2]);
    tick();
    EXPECT_FALSE (p.caution.isVisible());
    EXPECT_FALSE (p.cautionLabel.isVisible());
}

TEST_F (PanelActions, RadioRowsSetTheBandViewAndThePanCurveHasItsOwnAccent)
{
    auto& p = panel();
    click (p.modeButtons[2]);
    click (p.slotButtons[5]);
    click (p.curveButtons[1]);

    // Each row click sets the matching band-view field at once, without a tick.
    EXPECT_EQ (p.bandView.editMode, 2);
    EXPECT_EQ (p.bandView.slot, 5);
    EXPECT_EQ (p.bandView.curve, 1);
    // The curve row is a radio group, so choosing 1 turned 0 off.
    EXPECT_FALSE (p.curveButtons[0].getToggleState());

    // A row's button that is already on stays on.
    click (p.slotButtons[5]);
    EXPECT_TRUE (p.slotButtons[5].getToggleState());

    const auto onColour = [&p] (int i)
    { return p.curveButtons[i].findColour (juce::TextButton::buttonOnColourId); };
    // While curve 1 is shown, both curve buttons use the pan accent.
    EXPECT_EQ (onColour (0), Palette::panAccent);
    EXPECT_EQ (onColour (1), Palette::panAccent);

    const auto previous = getSkin();
    setSkin ((previous + 1) % 6);
    p.applySkin();
    // A change of skin keeps the pan accent while curve 1 is shown.
    EXPECT_EQ (onColour (1), Palette::panAccent);

    click (p.curveButtons[0]);
    // Back on curve 0, both buttons take the skin colour.
    EXPECT_EQ (onColour (0), skinColour());
    EXPECT_EQ (onColour (1), skinColour());
    // The skin is shared between editors, so the test restores it for later tests.
    setSkin (previous);
}

TEST_F (PanelActions, ASkinChosenInOneEditorReachesEveryOpenEditor)
{
    // A second processor with its own editor, as another instance in the same host would have.
    TarnwickProcessor otherProcessor;
    std::unique_ptr<juce::AudioProcessorEditor> other (otherProcessor.createEditorIfNeeded());
    auto& otherPanel = static_cast<TarnwickEditor&> (*other).panel;

    const auto previous = getSkin();
    const auto chosen = (previous + 2) % 6;
    choose (panel().optionsMenu(), { "Skin", skinNames[chosen] });

    EXPECT_EQ (panel().lnf.findColour (juce::Slider::rotarySliderFillColourId), skinColours[chosen]);
    // The other panel keeps its old skin until its own timer runs.
    EXPECT_NE (otherPanel.currentSkin, chosen);

    tick (otherPanel);
    EXPECT_EQ (otherPanel.currentSkin, chosen);
    EXPECT_EQ (otherPanel.lnf.findColour (juce::Slider::rotarySliderFillColourId), skinColours[chosen]);
    EXPECT_EQ (otherPanel.curveButtons[0].findColour (juce::TextButton::buttonOnColourId), skinColours[chosen]);

    // Tells the processor its editor is going before deleting it, in the same order as
    // closeEditor.
    otherProcessor.editorBeingDeleted (other.get());
    other.reset();
    setSkin (previous);
}

TEST_F (PanelActions, TheSkinSetsTheWholeColourTableOfTheLookAndFeel)
{
    const auto previous = getSkin();
    setSkin (3);
    panel().applySkin();
    const auto s = skinColours[3];

    // Every colour id the skin sets, with its expected colour; only the entries given s follow the
    // skin.
    const std::pair<int, juce::Colour> expected[]{
        { juce::TextButton::buttonColourId, Palette::surface },
        { juce::TextButton::buttonOnColourId, s },
        { juce::TextButton::textColourOffId, Palette::text },
        { juce::TextButton::textColourOnId, Palette::background },
        { juce::ComboBox::outlineColourId, Palette::line },
        { juce::ComboBox::backgroundColourId, Palette::surface },
        { juce::Slider::rotarySliderFillColourId, s },
        { juce::Slider::rotarySliderOutlineColourId, Palette::line },
        { juce::Slider::thumbColourId, Palette::text },
        { juce::Slider::trackColourId, s },
        { juce::Slider::backgroundColourId, Palette::line },
        { juce::Slider::textBoxOutlineColourId, juce::Colour (0x99C9CCD6) },
        { juce::Slider::textBoxTextColourId, Palette::text },
        { juce::Label::textColourId, Palette::text },
        { juce::PopupMenu::backgroundColourId, Palette::surface },
        { juce::PopupMenu::highlightedBackgroundColourId, s },
        { juce::PopupMenu::highlightedTextColourId, Palette::background },
    };

    juce::StringArray wanted, found;

    for (const auto& [id, colour] : expected)
    {
        // Keys each line by the colour id in hex, so a failure names the id that differs.
        const auto name = juce::String::toHexString (id) + ": ";
        wanted.add (name + colour.toDisplayString (true));
        found.add (name + panel().lnf.findColour (id).toDisplayString (true));
    }

    // The lines are compared as one string, so one failure shows every wrong entry at once.
    EXPECT_EQ (found.joinIntoString ("\n"), wanted.joinIntoString ("\n"));
    setSkin (previous);
}

TEST_F (PanelActions, ThePanelsOwnTimerKeepsItInStepWithTheProcessor)
{
    auto& p = panel();
    ASSERT_FALSE (p.undoIcon.isEnabled());
    ASSERT_FALSE (p.caution.isVisible());

    AudioTest::setParameter (processor, "tonal", 1.0f);
    AudioTest::setParameter (processor, "release", 1.0f);
    // Sets three states that only the timer carries into the panel: a change to undo, the loud
    // pair and the lock.
    processor.mixLocked = true;

    // No tick by hand: only the panel's timer can make these true.
    EXPECT_TRUE (runMessageLoopUntil ([&p]
                                      { return p.undoIcon.isEnabled() && p.caution.isVisible() && p.lockIcon.getToggleState(); }));
}
