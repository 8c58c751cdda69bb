// Keys as the editor's window delivers them: to the focused component, or to the window itself
// when nothing has the focus, and from there to the host. Pointer presses go through the window too,
// so that the focus moves as it does for a user.
#include "PanelTestSupport.h"

using namespace panel_test;

namespace
{
    struct WindowInput : public EditorFixture
    {
        WindowInput()
        {
            openEditor();
            editor->addToDesktop (0);
            editor->setVisible (true);
            panel_test::press (editor.get());
        }

        ~WindowInput() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            runMessageLoop (30);
        }

        /** The window a key goes to: the one with the focused component, else the editor's. */
        juce::ComponentPeer& keyWindow()
        {
            if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
                if (auto* peer = focused->getPeer())
                    return *peer;

            return *editor->getPeer();
        }

        /** Presses a key; returns whether the plug-in used it rather than leaving it to the host. */
        bool press (const juce::KeyPress& key)
        {
            const auto used = keyWindow().handleKeyPress (key);
            runMessageLoop (30);
            return used;
        }

        void type (const juce::String& text)
        {
            for (auto c : text)
                press (juce::KeyPress (0, {}, c));
        }

        /** Moves the pointer through the editor's window, pressing the given buttons from the first
            point to the last, as a click or drag of the user does.
        */
        void pointer (std::initializer_list<juce::Point<int>> points, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier, juce::ComponentPeer* window = nullptr)
        {
            auto* peer = window != nullptr ? window : editor->getPeer();
            const auto send = [&] (juce::Point<int> p, juce::ModifierKeys mods)
            {
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
            };

            send (*points.begin(), {});
            panel_test::press (&peer->getComponent());

            for (auto p : points)
                send (p, buttons);

            send (*(points.end() - 1), {});
            runMessageLoop (30);
        }

        /** A left click in the middle of a component, through the window that shows it. */
        void click (juce::Component& c)
        {
            auto* peer = c.getPeer();
            pointer ({ peer->getComponent().getLocalPoint (&c, c.getLocalBounds().getCentre()) }, juce::ModifierKeys::leftButtonModifier, peer);
        }

        /** Everything a key could change: the state, the undo history, the dice and the open menus. */
        juce::String snapshot()
        {
            return processor.getFullState().toXmlString() + juce::String ((int) processor.undoStack.size()) + juce::String ((int) processor.redoStack.size()) + juce::String (panel().dice.face) + juce::String (juce::ModalComponentManager::getInstance()->getNumModalComponents());
        }

        void expectReturnAndSpaceChangeNothing (const char* after)
        {
            panel().timerCallback();
            const auto before = snapshot();

            for (auto key : { juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::spaceKey) })
            {
                EXPECT_FALSE (press (key)) << after << ": " << key.getTextDescription() << " was used";
                panel().timerCallback();
                EXPECT_EQ (snapshot(), before) << after << ": " << key.getTextDescription();
            }
        }

        /** The texts of the open menu's items, as its accessibility reads them. */
        static juce::StringArray menuItems (juce::Component& menu)
        {
            juce::StringArray items;

            for (auto* child : menu.getChildren())
                if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle().isNotEmpty())
                    items.add (handler->getTitle());

            return items;
        }

        /** Chooses an item of the open menu with the keyboard, as a user can. */
        void chooseByKeys (juce::Component& menu, int downPresses)
        {
            for (int i = 0; i < downPresses; ++i)
                menu.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));

            menu.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
            runMessageLoop (50);
        }

        juce::TextEditor* focusedTextField() { return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()); }

        juce::Point<int> bandCentre (int band)
        {
            const auto plot = panel().bandView.plotArea();
            const auto x = plot.getX() + plot.getWidth() * ((float) band + 0.5f) / 16.0f;
            return editor->getLocalPoint (&panel().bandView, juce::Point<float> (x, plot.getCentreY())).roundToInt();
        }

        float band (int b) { return processor.curveSlots[0][0][b].load(); }
    };
} // namespace

TEST_F (WindowInput, NoControlKeepsTheKeysAfterAClickOrAStroke)
{
    auto& p = panel();

    const std::pair<const char*, std::function<void()>> actions[]{
        { "dice", [&]
          { click (p.dice); } },
        { "stroke", [&]
          { pointer ({ bandCentre (2), bandCentre (5), bandCentre (9) }); } },
        { "knob", [&]
          { const auto c = editor->getLocalPoint (&p.knobs[1].slider, p.knobs[1].slider.getLocalBounds().getCentre());
                        pointer ({ c, c.translated (0, -30) }); } },
        { "undo", [&]
          { p.timerCallback(); click (p.undoIcon); } },
        { "toggle", [&]
          { click (p.toggleButtons[0]); } },
        { "stereo", [&]
          { click (p.pingPongButton); click (p.stereoButton); } },
        { "radio row", [&]
          { click (p.slotButtons[2]); click (p.modeButtons[1]); } },
        { "lock", [&]
          { click (p.lockIcon); } },
        { "preset arrow", [&]
          { click (p.nextPresetIcon); } },
    };

    for (const auto& [name, action] : actions)
    {
        action();
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr) << name;
        expectReturnAndSpaceChangeNothing (name);
    }
}

TEST_F (WindowInput, AKnobsValueBoxTakesTypingAndThenLeavesTheKeys)
{
    auto& slider = panel().knobs[1].slider; // Feedback
    auto* box = dynamic_cast<juce::Label*> (slider.getChildComponent (0));
    ASSERT_NE (box, nullptr);

    click (*box);
    ASSERT_NE (focusedTextField(), nullptr);
    type ("42");
    press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("feedback")->load(), 42.0f);

    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::upKey)));
    expectReturnAndSpaceChangeNothing ("value box");
}

TEST_F (WindowInput, TheBandMenusValueEditorKeepsTheKeysUntilReturn)
{
    struct Case
    {
        int itemDownPresses; // 1: "Set value...", 2: "Set all bands..."
        bool allBands;
    };

    for (const auto& c : { Case{ 1, false }, Case{ 2, true } })
    {
        // A click on a button first: that button must not take the Return meant for the editor.
        click (panel().slotButtons[0]);
        const auto before = band (0);

        pointer ({ bandCentre (3) }, juce::ModifierKeys::rightButtonModifier);
        auto* menu = openMenu();
        ASSERT_NE (menu, nullptr);
        EXPECT_EQ (menuItems (*menu).joinIntoString ("|"), "Band 4: " + panel().bandView.bandValueText (3) + "|Set value...|Set all bands...|Copy this value to all bands");
        chooseByKeys (*menu, c.itemDownPresses);

        // The focus must survive the closing menu's window.
        ASSERT_TRUE (runMessageLoopUntil ([this]
                                          { return focusedTextField() != nullptr; }));
        runMessageLoop (200);
        auto* field = focusedTextField();
        ASSERT_NE (field, nullptr);
        EXPECT_TRUE (field->isVisible());

        type ("250");
        EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
        EXPECT_FALSE (field->isVisible());
        EXPECT_EQ (band (3), 0.25f);
        EXPECT_EQ (band (0), c.allBands ? 0.25f : before);

        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
        expectReturnAndSpaceChangeNothing ("value entered");
    }
}

TEST_F (WindowInput, EscapeOrAClickElsewhereClosesTheValueEditorWithoutWriting)
{
    auto& view = panel().bandView;

    for (const auto& [name, close] : std::initializer_list<std::pair<const char*, std::function<void()>>>{ { "escape", [&]
                                                                                                             { EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey))); } },
                                                                                                           { "click", [&]
                                                                                                             { click (panel().slotButtons[1]); } } })
    {
        const auto before = band (4);
        view.openValueEditor (4, false);
        ASSERT_NE (focusedTextField(), nullptr) << name;
        type ("999");
        close();
        EXPECT_EQ (focusedTextField(), nullptr) << name;
        EXPECT_EQ (band (4), before) << name;
        expectReturnAndSpaceChangeNothing (name);
    }
}

TEST_F (WindowInput, TheSavePromptOpensTypedIntoAndAnswersItsKeysAndButtons)
{
    struct Case
    {
        const char* answer; // a key's or a button's name
        bool saves;
    };

    for (const auto& c : { Case{ "Return", true }, Case{ "Escape", false }, Case{ "Save", true }, Case{ "Cancel", false } })
    {
        TarnwickProcessor::presetFolder().deleteRecursively();
        processor.parameters.state.setProperty ("presetName", "Old", nullptr);

        choose (panel().presetMenu(), { "User", "Save preset..." });
        juce::Component::SafePointer<juce::AlertWindow> prompt (dynamic_cast<juce::AlertWindow*> (openMenu()));
        ASSERT_NE (prompt, nullptr) << c.answer;
        EXPECT_EQ (prompt->getName(), "Save preset");

        // The name field has the keys, its whole text selected, so typing replaces the old name.
        // The window's opening events pass before the user types.
        runMessageLoop (200);
        ASSERT_EQ (focusedTextField(), prompt->getTextEditor ("name")) << c.answer;
        EXPECT_EQ (focusedTextField()->getHighlightedText(), "Old");
        type ("Mine");

        const auto answer = juce::String (c.answer);

        if (answer == "Return" || answer == "Escape")
        {
            EXPECT_TRUE (press (juce::KeyPress (answer == "Return" ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey))) << c.answer;
        }
        else
        {
            juce::Button* button = nullptr;

            for (auto* child : prompt->getChildren())
                if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == answer)
                    button = b;

            ASSERT_NE (button, nullptr) << c.answer;
            click (*button);
        }

        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return prompt == nullptr; }))
            << c.answer;
        EXPECT_EQ (TarnwickProcessor::presetFolder().getChildFile ("Mine.tkpreset").existsAsFile(), c.saves) << c.answer;
        EXPECT_EQ (processor.getPresetName(), c.saves ? "Mine" : "Old") << c.answer;
        expectReturnAndSpaceChangeNothing (c.answer);
    }
}

TEST_F (WindowInput, TheOptionsButtonOpensTheOptionsMenu)
{
    click (panel().optionsButton);
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menuItems (*menu).joinIntoString ("|"), "Random curve|Reset|Interpolate 1 to 8|Wave visualization|Skin");
}
