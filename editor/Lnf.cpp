/*
 * Adjusts the panel's look: slider value boxes that can be edited yet never take the keyboard
 * focus, drawn as rounded boxes, and a thin ring style for rotary sliders whose properties set
 * "thin"; other labels and sliders fall back to the inherited drawing.
 */
#include "Lnf.h"

namespace panel
{
    juce::Label* Lnf::createSliderTextBox (juce::Slider& slider)
    {
        auto* box = LookAndFeel_V4::createSliderTextBox (slider);

        // The slider makes its box editable only when it is not so already, which would also make
        // the box want the focus: made editable here first, it keeps the setting below.
        box->setEditable (true);
        box->setWantsKeyboardFocus (false);
        return box;
    }

    void Lnf::drawLabel (juce::Graphics& g, juce::Label& label)
    {
        if (dynamic_cast<juce::Slider*> (label.getParentComponent()) == nullptr)
        {
            LookAndFeel_V2::drawLabel (g, label);
            return;
        }

        // A slider's value box: rounded, and never dimmed when the slider is disabled.
        const juce::Rectangle<float> r (0.5f, 0.5f, (float) juce::jmax (label.getWidth() - 1, 0), (float) juce::jmax (label.getHeight() - 1, 0));

        g.setColour (label.findColour (juce::Label::backgroundColourId));
        g.fillRoundedRectangle (r, 4.0f);

        // While editing, the label's own text editor shows the text, so only the box is drawn.
        if (! label.isBeingEdited())
        {
            g.setColour (label.findColour (juce::Label::textColourId));
            g.setFont (getLabelFont (label));
            const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
            // One line, squeezed horizontally no further than the label's minimum scale.
            g.drawFittedText (label.getText(), area, label.getJustificationType(), 1, label.getMinimumHorizontalScale());
        }

        g.setColour (label.findColour (juce::Label::outlineColourId));
        g.drawRoundedRectangle (r, 4.0f, 1.0f);
    }

    void Lnf::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
    {
        if (! (bool) slider.getProperties().getWithDefault ("thin", false))
        {
            LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider);
            return;
        }

        const juce::Rectangle<float> bounds ((float) x + 6.0f, (float) y + 6.0f, (float) juce::jmax (width - 12, 0), (float) juce::jmax (height - 12, 0));
        const auto centre = bounds.getCentre();
        const auto radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.5f;
        const auto lineW = radius * 0.22f;
        const auto arcRadius = radius - lineW * 0.5f;
        // A straight blend of the end angles; halfway between -2.4 and 2.4 radians gives 0,
        // straight up.
        const auto toAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
        const juce::PathStrokeType stroke (lineW, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        const auto strokeArc = [&] (float endAngle, int colourId)
        {
            juce::Path arc;
            arc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, rotaryStartAngle, endAngle, true);
            g.setColour (slider.findColour (colourId));
            g.strokePath (arc, stroke);
        };

        // The full track goes first so the filled part is drawn over it.
        strokeArc (rotaryEndAngle, juce::Slider::rotarySliderOutlineColourId);
        strokeArc (toAngle, juce::Slider::rotarySliderFillColourId);

        // Slider angles run clockwise from twelve o'clock, so a quarter turn back gives the
        // cos/sin angle on a y-down screen; the thumb is twice the line width across.
        const auto thumbAngle = toAngle - juce::MathConstants<float>::halfPi;
        const juce::Point<float> thumb (centre.x + arcRadius * std::cos (thumbAngle), centre.y + arcRadius * std::sin (thumbAngle));
        g.setColour (slider.findColour (juce::Slider::thumbColourId));
        g.fillEllipse (juce::Rectangle<float> (2.0f * lineW, 2.0f * lineW).withCentre (thumb));
    }
} // namespace panel
