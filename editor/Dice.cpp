/*
 * Draws the randomiser's die: a rounded square in the surface colour, lighter when hovered,
 * outlined in the skin colour, with the pips of the button's face; a face outside 1 to 6 is drawn
 * as the nearest of them.
 */
#include "Dice.h"

#include "Palette.h"

namespace panel
{
    Dice::Dice()
        : juce::Button ("Randomize")
    {
    }

    const std::vector<std::vector<juce::Point<int>>>& Dice::pipPatterns()
    {
        // Indexed by face, so entry n holds n pips.
        static const std::vector<std::vector<juce::Point<int>>> patterns{
            {},
            { { 1, 1 } },
            { { 0, 0 }, { 2, 2 } },
            { { 0, 0 }, { 1, 1 }, { 2, 2 } },
            { { 0, 0 }, { 2, 0 }, { 0, 2 }, { 2, 2 } },
            { { 0, 0 }, { 2, 0 }, { 1, 1 }, { 0, 2 }, { 2, 2 } },
            { { 0, 0 }, { 2, 0 }, { 0, 1 }, { 2, 1 }, { 0, 2 }, { 2, 2 } },
        };
        return patterns;
    }

    void Dice::paintButton (juce::Graphics& g, bool highlighted, bool down)
    {
        const auto e = (float) juce::jmin (getWidth(), getHeight()) - 4.0f;
        const auto d = down ? 1.0f : 0.0f;
        const auto x0 = (float) getWidth() / 2.0f - e / 2.0f + d;
        const auto y0 = (float) getHeight() / 2.0f - e / 2.0f + d;
        // A press moves the corner 1 right and down and shortens the side by 2, so the square
        // shrinks 1 on each side while the corner radius still follows e.
        const auto side = juce::jmax (e - 2.0f * d, 0.0f);
        const juce::Rectangle<float> square (x0, y0, side, side);

        g.setColour (highlighted ? Palette::surface.brighter (0.15f) : Palette::surface);
        g.fillRoundedRectangle (square, 0.18f * e);

        g.setColour (skinColour());
        g.drawRoundedRectangle (square, 0.18f * e, 1.5f);

        // The pips follow a press's shift but keep their size.
        for (const auto& pip : pipPatterns()[(size_t) juce::jlimit (1, 6, face)])
        {
            // Grid steps 0, 1, 2 sit at a quarter, half and three quarters of e from the corner,
            // so column 1 is the middle; each pip is 0.16 e across.
            const juce::Point<float> centre (x0 + (float) (pip.x + 1) * 0.25f * e, y0 + (float) (pip.y + 1) * 0.25f * e);
            g.fillEllipse (juce::Rectangle<float> (0.16f * e, 0.16f * e).withCentre (centre));
        }
    }
} // namespace panel
