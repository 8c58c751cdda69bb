#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace panel
{
    /** The panel's look and feel: JUCE's V4 dark scheme behind the colours that the panel sets,
        with a boxed slider value text and a thin arc style for sliders whose "thin" property is set.
    */
    class Lnf : public juce::LookAndFeel_V4
    {
    public:
        void drawLabel (juce::Graphics& g, juce::Label& label) override;

        /** A slider's value box that is typed into once clicked but never holds the keyboard focus
            itself, so that the arrow keys stay with the host after an entry.
        */
        juce::Label* createSliderTextBox (juce::Slider& slider) override;

        void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    };
} // namespace panel
