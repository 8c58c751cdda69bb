/*
 * Paints the caution sign: a yellow bracket down the left edge whose spine breaks around a warning
 * triangle with an exclamation mark, and the word CAUTION in red, turned to read down the right
 * edge.
 */
#include "Caution.h"

namespace panel
{
    void Caution::paint (juce::Graphics& g)
    {
        const auto w = (float) getWidth();
        const auto h = (float) getHeight();
        const juce::PathStrokeType stroke (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded);

        g.setColour (juce::Colour (0xFFF5C542));

        // The bracket's spine leaves a gap in which the triangle stands.
        juce::Path bracket;
        bracket.startNewSubPath (0.0f, h / 4.0f);
        bracket.lineTo (9.0f, h / 4.0f);
        // The spine stops 10.5 above the middle and resumes 10.5 below, clearing the triangle,
        // which spans 7.5 above to 6 below, by 3 at its tip and 4.5 at its base.
        bracket.lineTo (9.0f, h / 2.0f - 10.5f);
        bracket.startNewSubPath (9.0f, h / 2.0f + 10.5f);
        bracket.lineTo (9.0f, 3.0f * h / 4.0f);
        bracket.lineTo (0.0f, 3.0f * h / 4.0f);
        g.strokePath (bracket, stroke);

        juce::Path triangle;
        triangle.addTriangle (9.0f, h / 2.0f - 7.5f, 16.5f, h / 2.0f + 6.0f, 1.5f, h / 2.0f + 6.0f);
        g.strokePath (triangle, stroke);

        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.drawText ("!", juce::Rectangle<float> (1.5f, h / 2.0f - 4.125f, 15.0f, 10.5f), juce::Justification::centred, true);

        g.setColour (juce::Colour (0xFFFF4D4D));
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        // The turn is about the centre of the h-long, 14-high text box below, so that box becomes
        // a vertical strip 7 in from the right edge.
        g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, w - 7.0f, h / 2.0f));
        g.drawText ("CAUTION", juce::Rectangle<float> (w - 7.0f - h / 2.0f, h / 2.0f - 7.0f, h, 14.0f), juce::Justification::centred, true);
    }
} // namespace panel
