/*
 * Shows and edits one curve of one slot of the processor's per-band curve storage as a row of
 * bars. Above the bars is a row of per-band state buttons, and behind them is the processor's
 * level history. Mouse presses and drags write band values through setBandValue, which skips
 * locked bands and rounds to steps of 0.001; a right click opens a menu whose items may open a
 * text editor, parsed by parseBandValue on return. A 33 ms timer repaints the view and, while a
 * brush drag is held, keeps pulling bands toward the pointer. The free helpers format frequencies
 * and values and turn typed text back into a 0..1 value.
 */
#include "BandView.h"

#include "Palette.h"
#include "processor/Parameters.h"
#include "processor/TarnwickProcessor.h"

#include <cmath>

namespace
{
    // Layout in component pixels: the plot starts 8 px in from the left and 30 px from the top,
    // below the state button row at 10 to 24.
    constexpr float inset = 8.0f;
    constexpr float plotTop = 30.0f;
    constexpr float stateButtonTop = 10.0f;
    constexpr float stateButtonHeight = 14.0f;
    constexpr float barGap = 3.0f;
    constexpr float minBarHeight = 2.0f;

    // A Gaussian of 1.6 bands' standard deviation; the divisor is formed in float on purpose.
    constexpr float brushDivisor = 2.0f * 1.6f * 1.6f;
    // Fraction of the way to the target that the brush moves the centre band on a press or drag,
    // and on each 33 ms timer tick while the mouse is held still.
    constexpr float pressStrength = 0.5f;
    constexpr float holdStrength = 0.12f;

    constexpr int valueEditorWidth = 84;
    constexpr int valueEditorHeight = 24;
    constexpr int valueEditorCentreY = 60;

    enum EditMode
    {
        pencil = 0,
        line = 1,
        brush = 2
    };

    /** Texts that never change, built once instead of on every paint. */
    struct FixedTexts
    {
        // Each label shows a band's upper edge; the read-out shows the geometric mean of its two
        // edges, so edges of 1000 and 4000 Hz give "2.0k".
        FixedTexts()
        {
            for (int band = 0; band < CurveModel::numBands; ++band)
            {
                labels[band] = frequencyText (CurveModel::bandEdges[band + 1]);
                auto centre = std::sqrt (CurveModel::bandEdges[band] * CurveModel::bandEdges[band + 1]);
                readoutPrefixes[band] = "Band " + juce::String (band + 1) + "  " + frequencyText (centre) + " Hz  ";
            }
        }

        juce::String labels[CurveModel::numBands];
        juce::String readoutPrefixes[CurveModel::numBands];
        const juce::String lock{ "LOCK" };
    };

    const FixedTexts& fixedTexts()
    {
        // Built on the first call and shared by every view afterwards.
        static const FixedTexts texts;
        return texts;
    }
} // namespace

//==============================================================================
juce::String frequencyText (double hz)
{
    // 440 gives "440"; 2500 gives "2.5k", with one decimal above 1 kHz.
    if (hz < 1000.0)
        return juce::String (juce::roundToInt (hz));

    return juce::String (hz / 1000.0, 1) + "k";
}

juce::Colour curveColour (int curve)
{
    return curve == CurveModel::panCurve ? Palette::panAccent : skinColour();
}

float parseBandValue (int curve, bool tonal, const juce::String& text)
{
    // Inverts bandValueText. The result is -1 when the text has no digits, which the caller treats
    // as a cancel; otherwise it is clamped to 0..1.
    auto t = text.trim().toUpperCase();
    auto digits = t.retainCharacters ("0123456789.-+");

    if (curve == CurveModel::panCurve && t == "C")
        return 0.5f;

    if (digits.isEmpty())
        return -1.0f;

    auto n = (float) digits.getDoubleValue();
    float value;

    // Pan: "L50" gives 0.75 and "R50" gives 0.25. A sign typed after L or R is dropped by abs.
    if (curve == CurveModel::panCurve)
    {
        // A bare number counts towards the right, as the read-out's R does.
        if (t.startsWith ("L"))
            value = 0.5f + std::abs (n) / 200.0f;
        else if (t.startsWith ("R"))
            value = 0.5f - std::abs (n) / 200.0f;
        else
            value = 0.5f - n / 200.0f;
    }
    else
    {
        // Tonal: "12" semitones gives (12 / 24 + 1) * 0.5 = 0.75. Otherwise milliseconds: "250"
        // gives 0.25.
        value = tonal ? (n / 24.0f + 1.0f) * 0.5f : n / 1000.0f;
    }

    return juce::jlimit (0.0f, 1.0f, value);
}

//==============================================================================
BandView::BandView (TarnwickProcessor& processorToEdit)
    : processor (processorToEdit),
      tonal (*processorToEdit.parameters.getRawParameterValue (ParameterIds::tonal))
{
    // tonal refers to the parameter's raw value, so every read sees the current setting.
    valueEditor.setJustification (juce::Justification::centred);
    valueEditor.setColour (juce::TextEditor::backgroundColourId, Palette::surface.darker (0.4f));
    valueEditor.setColour (juce::TextEditor::textColourId, Palette::text);
    valueEditor.setColour (juce::TextEditor::outlineColourId, Palette::line);

    // Escape and focus loss hide the editor without writing anything; only Return commits.
    valueEditor.onReturnKey = [this]
    { commitValueEditor(); };
    valueEditor.onEscapeKey = [this]
    { valueEditor.setVisible (false); };
    valueEditor.onFocusLost = [this]
    { valueEditor.setVisible (false); };
    addChildComponent (valueEditor);

    // About 30 repaints a second, which also moves the history drawing and picks up hover changes.
    startTimer (33);
}

BandView::~BandView() = default;

//==============================================================================
float BandView::plotWidth() const
{
    return (float) juce::jmax (getWidth() - 16, 0);
}

float BandView::plotHeight() const
{
    // The plot height is the height less the margins, the label row and the button row, with each
    // step clamped at zero: a height of 300 gives 248, so the bottom lies at 278.
    return (float) juce::jmax (juce::jmax (juce::jmax (getHeight() - 16, 0) - 22, 0) - 14, 0);
}

float BandView::columnWidth() const
{
    // Sixteenth of the plot width: 944 px gives 59 px columns.
    return plotWidth() * 0.0625f;
}

juce::Rectangle<float> BandView::plotArea() const
{
    return { inset, plotTop, plotWidth(), plotHeight() };
}

int BandView::xToBand (float x) const
{
    // Written so that an empty plot (a division by zero) still gives a band.
    auto position = (x - inset) / columnWidth();
    // With 59 px columns, x = 130 gives (130 - 8) / 59 = 2.07, which is band 2. An x left of the
    // plot, or a NaN from an empty plot, gives band 0.
    return position > 0.0f ? (int) juce::jmin (position, (float) (CurveModel::numBands - 1)) : 0;
}

float BandView::yToValue (float y) const
{
    auto height = plotHeight();
    // Inverted so that the plot's bottom is 0 and its top is 1: with a height of 248, y = 154
    // gives (278 - 154) / 248 = 0.5.
    auto value = (plotTop + height - y) / height;
    return value > 0.0f ? juce::jmin (value, 1.0f) : 0.0f;
}

float BandView::getBandValue (int band) const
{
    return processor.curveSlots[slot][curve][band].load();
}

juce::String BandView::bandValueText (int band) const
{
    auto v = getBandValue (band);

    // Every curve other than the delay curve is shown as a pan from -100 to 100: v = 0.75 gives
    // "L50" and v = 0.25 gives "R50".
    if (curve != CurveModel::delayCurve)
    {
        auto n = juce::roundToInt ((v + v - 1.0f) * 100.0f);

        if (n == 0)
            return "C";

        return n > 0 ? "L" + juce::String (n) : "R" + juce::String (-n);
    }

    // Delay in semitones spans -24 to 24 (v = 0.75 gives "12.0 st"); otherwise 0 to 1000 ms (v =
    // 0.25 gives "250 ms").
    if (tonal.load() > 0.5f)
        return juce::String ((v + v - 1.0f) * 24.0f, 1) + " st";

    return juce::String (juce::roundToInt (v * 1000.0f)) + " ms";
}

//==============================================================================
void BandView::paint (juce::Graphics& g)
{
    auto w = (float) getWidth();
    auto h = (float) getHeight();
    auto plotW = plotWidth();
    auto plotH = plotHeight();
    auto bottom = plotTop + plotH;
    auto column = columnWidth();
    auto barWidth = juce::jmax (column - 2.0f * barGap, 0.0f);

    g.setColour (Palette::surface);
    fillRounded (g, { 0.0f, 0.0f, w, h }, (float) cornerSize);

    if (showHistory)
    {
        // The ring from its oldest entry at the left to its newest at the right.
        auto start = processor.levelHistoryIndex.load();
        constexpr auto size = CurveModel::levelHistorySize;

        path.clear();
        path.preallocateSpace (3 * (size + 3));
        path.startNewSubPath (inset, bottom);

        for (int i = 0; i < size; ++i)
        {
            auto level = processor.levelHistory[(start + i) % size].load();
            // Levels above 1 are drawn at the cap, and the fill reaches at most 90 % of the plot
            // height.
            path.lineTo ((float) i * plotW / (float) (size - 1) + inset,
                         bottom - plotH * juce::jmin (level, 1.0f) * 0.9f);
        }

        path.lineTo (plotW + inset, bottom);
        path.closeSubPath();

        g.setColour (Palette::text.withAlpha ((juce::uint8) 18));
        g.fillPath (path);
    }

    g.setColour (Palette::line);

    // Grid lines at a quarter, a half and three quarters of the plot height.
    for (int k = 1; k <= 3; ++k)
        g.drawHorizontalLine ((int) (plotTop + plotH * (float) k * 0.25f), inset, inset + plotW);

    g.setFont (labelFont);

    auto accent = curveColour (curve);
    auto middle = plotTop + plotH * 0.5f;
    const auto& texts = fixedTexts();

    for (int band = 0; band < CurveModel::numBands; ++band)
    {
        auto v = getBandValue (band);
        auto state = processor.bandState[band].load();
        auto x = (float) band * column + inset + barGap;

        if (state == CurveModel::bandOff)
            g.setColour (Palette::dim.withAlpha ((juce::uint8) 128));
        else
            g.setColour (accent.withAlpha ((juce::uint8) (band == hoverBand ? 255 : 217)));

        // Pan bars grow up or down from the middle line toward the value; every other curve fills
        // upward from the bottom. Both keep at least 2 px so that a zero value stays visible.
        if (curve == CurveModel::panCurve)
        {
            auto y = bottom - plotH * v;
            fillRounded (g, { x, juce::jmin (y, middle), barWidth, juce::jmax (std::abs (y - middle), minBarHeight) }, 2.0f);
        }
        else
        {
            auto length = juce::jmax (plotH * v, minBarHeight);
            fillRounded (g, { x, bottom - length, barWidth, length }, 2.0f);
        }

        juce::Rectangle<float> button{ x, stateButtonTop, barWidth, stateButtonHeight };

        // Three looks, one per state: filled for on, outlined for off, and filled with the LOCK
        // text for the remaining state.
        if (state == CurveModel::bandOn)
        {
            g.setColour (accent.withAlpha ((juce::uint8) 204));
            fillRounded (g, button, 3.0f);
        }
        else if (state == CurveModel::bandOff)
        {
            g.setColour (Palette::dim);
            g.drawRoundedRectangle (button, 3.0f, 1.0f);
        }
        else
        {
            g.setColour (Palette::dim);
            fillRounded (g, button, 3.0f);
            g.setColour (Palette::surface);
            g.drawText (texts.lock, button, juce::Justification::centred, true);
        }

        g.setColour (Palette::dim);
        g.drawText (texts.labels[band], juce::Rectangle<float>{ x, bottom + 1.0f, barWidth, 12.0f }, juce::Justification::centred, true);
    }

    // The read-out shows only while the pointer is over a band; mouseExit sets hoverBand to -1.
    if (hoverBand >= 0)
    {
        g.setColour (Palette::text);
        g.setFont (readoutFont);
        g.drawText (texts.readoutPrefixes[hoverBand] + bandValueText (hoverBand),
                    juce::Rectangle<float>{ 4.0f, 32.0f, plotW, 16.0f },
                    juce::Justification::topRight,
                    true);
    }
}

void BandView::fillRounded (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    // What Graphics::fillRoundedRectangle draws, in a path whose storage outlives the paint.
    path.clear();
    path.addRoundedRectangle (area, corner);
    g.fillPath (path);
}

void BandView::timerCallback()
{
    // Reapplying the brush on each tick lets a held, motionless press keep pulling the bands
    // toward the pointer's value.
    if (dragging && editMode == brush)
        applyBrush (holdStrength);

    repaint();
}

void BandView::mouseMove (const juce::MouseEvent& e)
{
    // No repaint here; the timer's next tick draws the new hover.
    hoverBand = xToBand (e.position.x);
}

void BandView::mouseExit (const juce::MouseEvent&)
{
    hoverBand = -1;
}

//==============================================================================
void BandView::setBandValue (int band, float value)
{
    // Locked bands ignore every writer that goes through here: strokes, brush, menu, text entry,
    // randomise and reset.
    if (processor.bandState[band].load() == CurveModel::bandLocked)
        return;

    // A tiny negative value (a stroke's interpolation ends a rounding error below 0) rounds to -0.
    processor.curveSlots[slot][curve][band].store (CurveModel::limitedValue (std::round (value * 1000.0f) / 1000.0f));
}

void BandView::mouseDown (const juce::MouseEvent& e)
{
    auto position = e.position;

    if (e.mods.isRightButtonDown())
    {
        showMenu (xToBand (position.x));
        return;
    }

    if (position.y < plotTop)
    {
        // Load and store apart: every other writer of band states runs on this thread too.
        auto& state = processor.bandState[xToBand (position.x)];
        // A click in the button row steps the band's state through the values 0, 1 and 2, wrapping
        // back to 0.
        state.store ((state.load() + 1) % 3);
        repaint();
        return;
    }

    dragging = true;
    pressPos = lastPos = position;

    // Values at the press. A line drag restores them before each redraw, so only the latest line
    // from the press point remains.
    for (int band = 0; band < CurveModel::numBands; ++band)
        savedValues[band] = getBandValue (band);

    if (editMode == brush)
        applyBrush (pressStrength);
    else
        drawStroke (position, position);

    repaint();
}

void BandView::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    auto position = e.position;

    // With Shift held, pencil and line strokes stay at the height of the press.
    if (e.mods.isShiftDown() && editMode != brush)
        position.y = pressPos.y;

    if (editMode == pencil)
    {
        // Drawing from the last position fills every band that a fast move skipped between two
        // events.
        drawStroke (lastPos, position);
    }
    else if (editMode == line)
    {
        for (int band = 0; band < CurveModel::numBands; ++band)
            setBandValue (band, savedValues[band]);

        // The line runs from the press point to the pointer, over the values restored above.
        drawStroke (pressPos, position);
    }

    lastPos = position;

    if (editMode == brush)
        applyBrush (pressStrength);

    // The raw x, because Shift only changes y.
    hoverBand = xToBand (e.position.x);
    repaint();
}

void BandView::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void BandView::drawStroke (juce::Point<float> from, juce::Point<float> to)
{
    auto fromBand = xToBand (from.x);
    auto toBand = xToBand (to.x);
    auto fromValue = yToValue (from.y);
    auto toValue = yToValue (to.y);

    if (fromBand == toBand)
    {
        setBandValue (toBand, toValue);
        return;
    }

    // Linear in band from from's value to to's, in either direction: from band 2 at 0.2 to band 6
    // at 0.6 gives band 4 (2 * 0.4 / 4 + 0.2) = 0.4.
    for (int band = juce::jmin (fromBand, toBand); band <= juce::jmax (fromBand, toBand); ++band)
        setBandValue (band, (float) (band - fromBand) * (toValue - fromValue) / (float) (toBand - fromBand) + fromValue);
}

void BandView::applyBrush (float strength)
{
    auto column = columnWidth();

    // Without columns there is no band position to centre the brush on.
    if (column <= 0.0f)
        return;

    auto target = yToValue (lastPos.y);
    // Band coordinate in which band centres fall on whole numbers: a pointer at the middle of band
    // 3's column gives 3.
    auto centre = (lastPos.x - inset) / column - 0.5f;

    for (int band = 0; band < CurveModel::numBands; ++band)
    {
        auto v = getBandValue (band);
        auto distance = (float) band - centre;
        // Each band moves toward the target by a Gaussian weight times the strength: at a distance
        // of 1.6 bands the weight is exp(-0.5), about 0.61, so a press moves it about 30 % of the
        // way.
        setBandValue (band, std::exp (-(distance * distance) / brushDivisor) * strength * (target - v) + v);
    }
}

//==============================================================================
void BandView::showMenu (int band)
{
    // The menu is asynchronous, so each item checks that the view still exists before using it.
    juce::Component::SafePointer<BandView> view (this);

    juce::PopupMenu menu;
    menu.addSectionHeader ("Band " + juce::String (band + 1) + ": " + bandValueText (band));
    menu.addItem ("Set value...", [view, band]
                  {
        if (view != nullptr)
            view->openValueEditor (band, false); });
    menu.addItem ("Set all bands...", [view, band]
                  {
        if (view != nullptr)
            view->openValueEditor (band, true); });
    menu.addItem ("Copy this value to all bands", [view, band]
                  {
        if (view == nullptr)
            return;

        auto value = view->getBandValue (band);

        for (int i = 0; i < CurveModel::numBands; ++i)
            view->setBandValue (i, value);

        view->repaint(); });

    // JUCE draws a menu with the default look and feel unless the menu is given one.
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

void BandView::openValueEditor (int band, bool allBands)
{
    editBand = band;
    editAllBands = allBands;

    // The editor is centred over the plot for all bands, or over the band's column, then kept
    // inside the view.
    auto centreX = juce::roundToInt (allBands ? plotWidth() * 0.5f + inset
                                              : ((float) band + 0.5f) * columnWidth() + inset);

    valueEditor.setBounds (juce::Rectangle<int> (centreX - valueEditorWidth / 2,
                                                 valueEditorCentreY - valueEditorHeight / 2,
                                                 valueEditorWidth,
                                                 valueEditorHeight)
                               .constrainedWithin (getLocalBounds()));

    // The bare number (or C, L.., R..) without its unit.
    valueEditor.setText (bandValueText (band).upToFirstOccurrenceOf (" ", false, false), false);
    valueEditor.setVisible (true);
    valueEditor.grabKeyboardFocus();
    // With the text selected, typing replaces it.
    valueEditor.selectAll();
}

void BandView::commitValueEditor()
{
    // Hidden before parsing is checked, so text that cannot be parsed closes the editor without a
    // change.
    auto value = parseBandValue (curve, tonal.load() > 0.5f, valueEditor.getText());
    valueEditor.setVisible (false);

    if (value < 0.0f)
        return;

    for (int band = 0; band < CurveModel::numBands; ++band)
        if (editAllBands || band == editBand)
            setBandValue (band, value);

    repaint();
}

//==============================================================================
void BandView::randomiseCurve()
{
    // Unseeded, so each call gives new values, and setBandValue rounds each value to 0.001.
    juce::Random random;

    // A number is drawn for every band, so that a locked band does not shift the others' values.
    for (int band = 0; band < CurveModel::numBands; ++band)
        setBandValue (band, random.nextFloat());
}

void BandView::resetCurve()
{
    // Locked bands keep their values, since setBandValue skips them.
    for (int band = 0; band < CurveModel::numBands; ++band)
        setBandValue (band, TarnwickProcessor::defaultCurveValue (curve, band, slot));
}

// Fills the slots between the first and the last with straight-line blends of those two, band by
// band, for the current curve only; the first and last slots stay as they are.
void BandView::interpolateSlots()
{
    constexpr auto lastSlot = CurveModel::numSlots - 1;

    // Stored as computed: blends of two values in 0..1 need no rounding or clamping.
    for (int s = 1; s < lastSlot; ++s)
    {
        for (int band = 0; band < CurveModel::numBands; ++band)
        {
            if (processor.bandState[band].load() == CurveModel::bandLocked)
                continue;

            auto first = processor.curveSlots[0][curve][band].load();
            auto last = processor.curveSlots[lastSlot][curve][band].load();
            // If the last slot were 4, slot 1 would get first + (last - first) / 4.
            processor.curveSlots[s][curve][band].store ((last - first) * (float) s / (float) lastSlot + first);
        }
    }
}
