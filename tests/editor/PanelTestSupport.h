#pragma once

#include "AudioTestHelpers.h"
#include "ScopedApplicationData.h"
#include "editor/TarnwickEditor.h"
#include "processor/TarnwickProcessor.h"

#include <functional>
#include <gtest/gtest.h>

namespace panel_test
{
    /** Lets JUCE's message loop run: timers tick, posted clicks and async menus are delivered. */
    inline void runMessageLoop (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** Lets JUCE's message loop run until the condition holds, or for at most five seconds: a
        timer comes late on a loaded machine, so a test waits for what the timer does, not for a
        fixed time.
    */
    inline bool runMessageLoopUntil (const std::function<bool()>& condition)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            runMessageLoop (10);
        }

        return true;
    }

    /** A small window of the test program's own, which holds the display's keyboard focus for the
        windows of the tests that are not on the screen themselves.
    */
    inline juce::Component& focusWindow()
    {
        // Made on first use and gone with JUCE's shutdown, before the display is closed.
        struct Window : public juce::Component,
                        private juce::DeletedAtShutdown
        {
            Window()
            {
                setBounds (0, 0, 8, 8);
                addToDesktop (0);
                setVisible (true);
            }
        };

        static auto* window = new Window();
        return *window;
    }

    /** What the window system does at a user's press: the window under the pointer takes the
        keyboard focus, here the window of the pressed component or else the test program's own.
        JUCE's menus and lists close once none of the process's windows has the focus, so a test
        that opens one presses first, as the user does: the menu then lives until the test closes
        it, wherever the display's focus and pointer stood before and however slow the machine.
    */
    inline void press (juce::Component* pressed = nullptr)
    {
        auto* peer = pressed != nullptr && pressed->getPeer() != nullptr ? pressed->getPeer() : focusWindow().getPeer();

        // JUCE reads the focus from the display when its window events arrive, so focus events
        // that were still queued cannot take it back.
        if (! peer->isFocused())
            peer->toFront (true);
    }

    /** The menu or prompt open now (JUCE makes each the topmost modal component), once whatever opens
        it through the message loop has landed, however long the repaints queued before it take. The
        loop runs in small steps and stops as soon as it is there: a menu whose process has no
        focused window closes at its timer's next tick.
    */
    inline juce::Component* openMenu()
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;

        while (juce::Component::getCurrentlyModalComponent() == nullptr && juce::Time::getMillisecondCounter() < deadline)
            runMessageLoop (1);

        return juce::Component::getCurrentlyModalComponent();
    }

    /** A click as the user makes it: delivered through the message loop, with the button's
        toggling, radio group and onClick.
    */
    inline void click (juce::Button& button)
    {
        press (&button);
        button.triggerClick();
        runMessageLoop (20);
    }

    /** A component drawn alone on a transparent image, at the given scale. */
    inline juce::Image render (juce::Component& component, float scale = 1.0f)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), false, scale);
    }

    /** Colours equal to within a few steps per channel, as anti-aliasing and premultiplication round. */
    inline testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
    {
        const auto diff = [] (juce::uint8 a, juce::uint8 b)
        { return std::abs ((int) a - (int) b); };

        if (diff (actual.getAlpha(), expected.getAlpha()) <= tolerance && diff (actual.getRed(), expected.getRed()) <= tolerance && diff (actual.getGreen(), expected.getGreen()) <= tolerance && diff (actual.getBlue(), expected.getBlue()) <= tolerance)
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << actual.toDisplayString (true) << " is not " << expected.toDisplayString (true);
    }

    /** A menu's items, one line each: the text, then " [off]" when disabled, " [x]" when ticked and
        " >" for a sub-menu; "-" for a separator.
    */
    inline std::vector<juce::String> describe (const juce::PopupMenu& menu)
    {
        std::vector<juce::String> lines;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSeparator)
            {
                lines.push_back ("-");
                continue;
            }

            lines.push_back (item.text + (item.isEnabled ? "" : " [off]") + (item.isTicked ? " [x]" : "") + (item.subMenu != nullptr ? " >" : ""));
        }

        return lines;
    }

    /** The item of a menu found by its texts along the sub-menus, or null. */
    inline const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::StringArray& path)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.text != path[0])
                continue;

            if (path.size() == 1)
                return &item;

            return item.subMenu == nullptr ? nullptr : findItem (*item.subMenu, juce::StringArray (path.begin() + 1, path.size() - 1));
        }

        return nullptr;
    }

    /** Chooses an item of a menu as the user would: its action runs. */
    inline void choose (const juce::PopupMenu& menu, const juce::StringArray& path)
    {
        const auto* item = findItem (menu, path);
        ASSERT_NE (item, nullptr) << path.joinIntoString (" > ");
        ASSERT_TRUE (item->action != nullptr);
        item->action();
    }

    /** A processor with its editor open, as the plug-in client makes them. */
    struct EditorFixture : public testing::Test
    {
        ~EditorFixture() override { closeEditor(); }

        void openEditor()
        {
            // The display's pointer rests wherever an earlier program on it left it, and a menu that
            // opens beneath it highlights the item there, which the keys of a test then start from.
            const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
            juce::Desktop::setMousePosition (screen.getBottomRight() - juce::Point<int> (1, 1));

            editor.reset (static_cast<TarnwickEditor*> (processor.createEditorIfNeeded()));
            press();
        }

        void closeEditor()
        {
            if (editor != nullptr)
            {
                processor.editorBeingDeleted (editor.get());
                editor.reset();
            }
        }

        TarnwickPanel& panel() { return editor->panel; }

        TarnwickProcessor processor;
        std::unique_ptr<TarnwickEditor> editor;
    };
} // namespace panel_test
