/*
 * Shows a polled preset name in a dark rounded box. Every 200 ms it asks textProvider for the text
 * and repaints only when that text differs from the one shown. A release inside the box calls
 * onClick. Both callbacks must be set before the first tick or click.
 */
#include "PresetBox.h"

#include "Palette.h"

namespace panel
{
    PresetBox::PresetBox()
    {
        startTimer (200);
    }

    void PresetBox::timerCallback()
    {
        auto newText = textProvider();

        if (newText != text)
        {
            text = std::move (newText);
            repaint();
        }
    }

    void PresetBox::mouseUp (const juce::MouseEvent& event)
    {
        const auto p = event.getPosition();

        // A release goes to the component that was pressed even after the pointer has left it, so
        // a release outside the bounds counts as no click.
        if (p.x >= 0 && p.y >= 0 && p.x < getWidth() && p.y < getHeight())
            onClick();
    }

    void PresetBox::paint (juce::Graphics& g)
    {
        const juce::Rectangle<float> r (1.0f, 1.0f, juce::jmax ((float) getWidth() - 2.0f, 0.0f), juce::jmax ((float) getHeight() - 2.0f, 0.0f));

        g.setColour (juce::Colour (0xFF0B0C10));
        g.fillRoundedRectangle (r, 5.0f);
        g.setColour (Palette::line.brighter (0.4f));
        g.drawRoundedRectangle (r, 5.0f, 1.0f);

        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (16.0f, juce::Font::bold));
        g.drawFittedText (text, juce::Rectangle<int> (8, 0, juce::jmax (getWidth() - 16, 0), juce::jmax (getHeight(), 0)), juce::Justification::centred, 1);
    }
} // namespace panel
