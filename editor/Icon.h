#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace panel
{
    /** A small vector-drawn button: undo, redo, the mix lock, previous and next preset. */
    class Icon : public juce::Button
    {
    public:
        enum Kind
        {
            undo,
            redo,
            lock,
            previousPreset,
            nextPreset
        };

        explicit Icon (int kindToUse);

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        const int kind;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Icon)
    };
} // namespace panel
