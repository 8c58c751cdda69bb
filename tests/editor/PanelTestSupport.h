#pragma once

#include "AudioTestHelpers.h"
#include "editor/TarnwickEditor.h"
#include "processor/TarnwickProcessor.h"

#include <gtest/gtest.h>

namespace panel_test
{
    /** Lets JUCE's message loop run: timers tick, posted clicks and async menus are delivered. */
    inline void runMessageLoop (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** A click as the user makes it: delivered through the message loop, with the button's
        toggling, radio group and onClick.
    */
    inline void click (juce::Button& button)
    {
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

    /** A processor with its editor open, as the plug-in client makes them. */
    struct EditorFixture : public testing::Test
    {
        ~EditorFixture() override { closeEditor(); }

        void openEditor() { editor.reset (static_cast<TarnwickEditor*> (processor.createEditorIfNeeded())); }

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
