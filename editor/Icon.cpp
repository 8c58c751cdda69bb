/*
 * Draws each icon button's glyph, chosen by its kind, inside its bounds less 3 on each side, or 4
 * while pressed so the glyph shrinks on a press: an arched arrow for undo and redo, a padlock for
 * the lock and a triangle for the preset steps.
 */
#include "Icon.h"

#include "Palette.h"

namespace panel
{
    Icon::Icon (int kindToUse)
        : juce::Button ({})
        , kind (kindToUse)
    {
    }

    void Icon::paintButton (juce::Graphics& g, bool highlighted, bool down)
    {
        const auto pad = down ? 4.0f : 3.0f;
        const juce::Rectangle<float> area (pad, pad, juce::jmax ((float) getWidth() - 2.0f * pad, 0.0f), juce::jmax ((float) getHeight() - 2.0f * pad, 0.0f));
        const auto cx = area.getCentreX();
        const auto cy = area.getCentreY();
        const auto r = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f;

        // The lock counts as active when toggled on, the others when enabled; inactive glyphs take
        // the text colour at 35% alpha, or 60% when hovered.
        const auto active = kind == lock ? getToggleState() : isEnabled();

        if (active)
            g.setColour (highlighted ? skinColour().brighter (0.2f) : skinColour());
        else
            g.setColour (Palette::text.withAlpha (highlighted ? 0.6f : 0.35f));

        const auto pi = juce::MathConstants<float>::pi;

        if (kind == undo || kind == redo)
        {
            const auto s = kind == undo ? -1.0f : 1.0f;
            const auto arcY = cy + 0.2f * r;

            juce::Path arc;
            // Angles count clockwise from twelve o'clock, so the arc runs from nine over the top
            // to three: an upper half circle centred 0.2 r below the middle.
            arc.addCentredArc (cx, arcY, 0.7f * r, 0.7f * r, 0.0f, -pi / 2.0f, pi / 2.0f, true);
            g.strokePath (arc, juce::PathStrokeType (0.16f * r, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

            const auto b = cx + s * 0.7f * r;
            juce::Path head;
            // The head, 0.64 r wide, sits on the arc's end at the side s picks (left for undo) and
            // points down.
            head.addTriangle (b - 0.32f * r, arcY - 0.064f * r, b + 0.32f * r, arcY - 0.064f * r, b, arcY + 0.352f * r);
            g.fillPath (head);
        }
        else if (kind == lock)
        {
            const auto locked = getToggleState();
            const auto body = juce::Rectangle<float> (1.3f * r, 0.95f * r).withCentre ({ cx, cy + 0.4f * r });
            g.fillRoundedRectangle (body, 0.15f * r);

            const auto top = body.getY();
            // With r = 10 the body's top is 0.75 above the centre and a locked shackle curves
            // about a point 3.5 higher; unlocked it rises 3 more and its right leg stops 5.5 above
            // the body, so it stands open.
            const auto shackleY = top - 0.35f * r - (locked ? 0.0f : 0.3f * r);

            juce::Path shackle;
            shackle.startNewSubPath (cx - 0.42f * r, top);
            shackle.addCentredArc (cx, shackleY, 0.42f * r, 0.378f * r, 0.0f, -pi / 2.0f, pi / 2.0f, false);
            shackle.lineTo (cx + 0.42f * r, locked ? top : shackleY + 0.1f * r);
            g.strokePath (shackle, juce::PathStrokeType (0.2f * r, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
        else
        {
            const auto s = kind == previousPreset ? -1.0f : 1.0f;
            const auto h = 0.55f * r;

            juce::Path triangle;
            triangle.addTriangle (cx + s * h, cy, cx - 0.7f * s * h, cy - h, cx - 0.7f * s * h, cy + h);
            g.fillPath (triangle);
        }
    }
} // namespace panel
