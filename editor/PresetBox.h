#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace panel
{
    /** Shows the preset name, polled from its provider, and reports a click released inside it. */
    class PresetBox : public juce::Component,
                      private juce::Timer
    {
    public:
        PresetBox();

        void mouseUp (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;

        std::function<juce::String()> textProvider;
        std::function<void()> onClick;
        juce::String text;

    private:
        void timerCallback() override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
    };
} // namespace panel
