#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/CurveModel.h"

class TarnwickProcessor;

/** The label text of a frequency: whole hertz below 1 kHz, else kilohertz with one decimal and "k". */
juce::String frequencyText (double hz);

/** The accent of a curve: the pan curve has its own, the delay curve follows the skin. */
juce::Colour curveColour (int curve);

/** Reads a typed band value of the given curve ("250 ms", "-12", "L30", "C") as a curve value 0..1,
    or returns -1 when the text holds no number.
*/
float parseBandValue (int curve, bool tonal, const juce::String& text);

//==============================================================================
/** The curve editor: the shown curve of the shown slot as 16 bars, the band-state strip above them,
    the frequency labels below, the input-level history behind and the hovered band's read-out.

    It polls the processor every 33 ms and repaints whole; it never calls the panel.
*/
class BandView : public juce::Component,
                 public juce::Timer
{
public:
    explicit BandView (TarnwickProcessor& processorToEdit);
    ~BandView() override;

    //==============================================================================
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    //==============================================================================
    /** The area of the bars: inset by 8, from y = 30 down to 14 above the bottom inset. */
    juce::Rectangle<float> plotArea() const;

    /** The band whose column holds x; positions beyond either end give band 0 or 15. */
    int xToBand (float x) const;

    /** The curve value at height y of the plot, clamped to 0..1. */
    float yToValue (float y) const;

    /** The shown value of a band. */
    float getBandValue (int band) const;

    /** The shown value of a band as the user reads it: "250 ms", "12.0 st", "C", "L30" or "R100". */
    juce::String bandValueText (int band) const;

    //==============================================================================
    /** The one path by which the editor writes a curve value: locked bands are left alone, the value
        is rounded to thousandths and clamped to 0..1.
    */
    void setBandValue (int band, float value);

    /** Writes the straight line between two pointer positions into the bands between them. */
    void drawStroke (juce::Point<float> from, juce::Point<float> to);

    /** Pulls the bands around the last pointer position towards its value, by the given fraction at
        the band under the pointer and less with distance.
    */
    void applyBrush (float strength);

    /** Shows the inline value editor for one band, or for all bands starting from that band's value. */
    void openValueEditor (int band, bool allBands);

    //==============================================================================
    /** Fills the shown curve with random values. */
    void randomiseCurve();

    /** Puts the default values of the shown slot back into the shown curve. */
    void resetCurve();

    /** Fills slots 2 to 7 of the shown curve with straight-line blends of slots 1 and 8. */
    void interpolateSlots();

    //==============================================================================
    /** The radius of the view's rounded corners; its paint covers the rest of its bounds with opaque colour. */
    static constexpr int cornerSize = 6;

    int curve = CurveModel::delayCurve;
    int editMode = 0; // 0 Pencil, 1 Line, 2 Curve
    int slot = 0;
    bool showHistory = true;

private:
    float plotWidth() const;
    float plotHeight() const;
    float columnWidth() const;
    void fillRounded (juce::Graphics& g, juce::Rectangle<float> area, float corner);
    void showMenu (int band);
    void commitValueEditor();

    TarnwickProcessor& processor;
    // Looked up once: the read-out and the value editor ask for it at every paint and entry.
    const std::atomic<float>& tonal;
    juce::Point<float> pressPos;
    juce::Point<float> lastPos;
    bool dragging = false;
    int hoverBand = -1;
    float savedValues[CurveModel::numBands]{};
    juce::TextEditor valueEditor{ juce::String(), 0 };
    int editBand = -1;
    bool editAllBands = false;

    // Kept between paints so that a paint looks up no typeface and allocates no path storage.
    juce::Font labelFont{ 10.0f };
    juce::Font readoutFont{ 12.0f };
    juce::Path path;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandView)
};
