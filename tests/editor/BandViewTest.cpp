/*
 * Tests BandView, the editor's plot of one curve across 16 bands, on a real TarnwickProcessor at
 * the panel's size. It covers the mapping of x to band and y to value, the painting, which is
 * checked pixel by pixel against Palette colours, the tools chosen by editMode (0 pencil, 1 line,
 * 2 brush) driven by built mouse events, the band state strip, the right-click menu, the value
 * editor and actions on the whole curve. Helpers read and write
 * processor.curveSlots[slot][curve][band] directly, so each test checks what a gesture leaves in
 * the processor rather than the view's own state.
 */
#include "editor/BandView.h"
#include "PanelTestSupport.h"
#include "editor/Palette.h"
#include "processor/TarnwickProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
    // The plot runs from x 8 for 16 columns of 57 px, 912 px in all, and from y 30 to 278, 248 px
    // high.
    constexpr int viewWidth = 928;
    constexpr int viewHeight = 300;

    // The geometry at the panel's size: columns of 57, the plot from y 30 to 278.
    constexpr float column = 57.0f;
    constexpr float plotTop = 30.0f;
    constexpr float plotBottom = 278.0f;
    constexpr float plotHeight = 248.0f;

    // Centre x of a band; band 0 gives 8 + 0.5 × 57 = 36.5 and band 3 gives 207.5, the columns
    // sampled by the painting tests.
    float bandCentreX (int band) { return 8.0f + ((float) band + 0.5f) * column; }
    // Value 0 sits on the plot bottom and 1 on its top: valueY(0.5) = 278 − 124 = 154.
    float valueY (float value) { return plotBottom - plotHeight * value; }

    juce::Point<float> at (int band, float value) { return { bandCentreX (band), valueY (value) }; }

    const juce::ModifierKeys left{ juce::ModifierKeys::leftButtonModifier };
    const juce::ModifierKeys leftShift{ juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
    const juce::ModifierKeys right{ juce::ModifierKeys::rightButtonModifier };

    // Builds an event with the view as both event and originating component, the down position and
    // time equal to this one, a click count of 1 and no drag.
    juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods)
    {
        auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 position,
                 mods,
                 juce::MouseInputSource::defaultPressure,
                 juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation,
                 juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY,
                 &component,
                 &component,
                 now,
                 position,
                 now,
                 1,
                 false };
    }

    /** The view at the panel's size on a new processor, with helpers that play mouse gestures. */
    struct BandViewTest : public testing::Test
    {
        BandViewTest() { view.setSize (viewWidth, viewHeight); }

        /** Puts the view in a window of its own: the value editor takes the keyboard focus, which
            only a component on the screen can have.
        */
        void showOnScreen()
        {
            view.addToDesktop (0);
            view.setVisible (true);
        }

        // A curve of −1 reads the curve the view shows.
        float value (int band, int slot = 0, int curve = -1)
        {
            return processor.curveSlots[slot][curve < 0 ? view.curve : curve][band].load();
        }

        // Writes the listed values into bands 0, 1, 2 and so on of the shown curve; the bands
        // after the list keep their values.
        void setValues (std::initializer_list<float> values, int slot = 0)
        {
            int band = 0;

            for (auto v : values)
                processor.curveSlots[slot][view.curve][band++].store (v);
        }

        void setAll (float v, int slot = 0)
        {
            for (int band = 0; band < CurveModel::numBands; ++band)
                processor.curveSlots[slot][view.curve][band].store (v);
        }

        void lock (int band) { processor.bandState[band].store (CurveModel::bandLocked); }

        void press (juce::Point<float> p, juce::ModifierKeys mods = left)
        {
            panel_test::press (&view);
            view.mouseDown (mouseEvent (view, p, mods));
        }
        void drag (juce::Point<float> p, juce::ModifierKeys mods = left) { view.mouseDrag (mouseEvent (view, p, mods)); }
        void release (juce::Point<float> p) { view.mouseUp (mouseEvent (view, p, {})); }

        // Presses at the first point, drags through the rest and releases at the last; a single
        // point gives a press and release in one place.
        void stroke (std::initializer_list<juce::Point<float>> points, juce::ModifierKeys mods = left)
        {
            auto it = points.begin();
            press (*it, mods);

            for (++it; it != points.end(); ++it)
                drag (*it, mods);

            release (*(points.end() - 1));
        }

        void setTonal (bool on)
        {
            auto* tonal = processor.parameters.getParameter ("tonal");
            tonal->setValueNotifyingHost (on ? 1.0f : 0.0f);
        }

        juce::Image render()
        {
            // A transparent image, so pixels outside the view's rounded background stay
            // transparent black.
            juce::Image image (juce::Image::ARGB, viewWidth, viewHeight, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            view.paintEntireComponent (g, false);
            return image;
        }

        TarnwickProcessor processor;
        BandView view{ processor };
    };

    void expectColour (const juce::Image& image, int x, int y, juce::Colour expected)
    {
        auto actual = image.getPixelAt (x, y);
        // A tolerance of 2 per channel absorbs rounding in the blending.
        auto close = [] (juce::uint8 a, juce::uint8 b)
        { return std::abs ((int) a - (int) b) <= 2; };
        EXPECT_TRUE (close (actual.getRed(), expected.getRed()) && close (actual.getGreen(), expected.getGreen()) && close (actual.getBlue(), expected.getBlue()) && close (actual.getAlpha(), expected.getAlpha()))
            << "at (" << x << ", " << y << "): " << actual.toDisplayString (true) << ", expected "
            << expected.toDisplayString (true);
    }

    // The expected pixel where the colour is drawn with this alpha over the surface.
    juce::Colour over (juce::Colour colour, juce::uint8 alpha) { return Palette::surface.overlaidWith (colour.withAlpha (alpha)); }
} // namespace

//==============================================================================
TEST (BandViewText, FrequencyLabelsAndCentres)
{
    const char* labels[] = { "31", "47", "71", "112", "172", "264", "413", "624", "958", "1.5k", "2.3k", "3.6k", "5.5k", "8.4k", "12.7k", "19.0k" };
    const char* centres[] = { "25", "38", "58", "89", "139", "213", "330", "508", "773", "1.2k", "1.9k", "2.9k", "4.4k", "6.8k", "10.3k", "15.5k" };

    for (int band = 0; band < CurveModel::numBands; ++band)
    {
        // Labels name the upper edge of each band; centres are the geometric mean of its two
        // edges.
        EXPECT_EQ (frequencyText (CurveModel::bandEdges[band + 1]), labels[band]);
        EXPECT_EQ (frequencyText (std::sqrt (CurveModel::bandEdges[band] * CurveModel::bandEdges[band + 1])), centres[band]);
    }

    // Below 1000 Hz the text is a whole number; from 1000 Hz it switches to kilohertz with one
    // decimal.
    EXPECT_EQ (frequencyText (999.4), "999");
    EXPECT_EQ (frequencyText (1000.0), "1.0k");
}

TEST_F (BandViewTest, ValueTextFollowsCurveAndTonalMode)
{
    struct Case
    {
        int curve;
        bool tonal;
        float value;
        const char* text;
    };

    // Curve 0 reads as value × 1000 ms, or in tonal mode as (value − 0.5) × 48 semitones, so 0.499
    // gives −0.048, shown as "-0.0". Curve 1 reads as (value − 0.5) × 200, L above the centre and
    // R below it: 0.653 gives 30.6, shown as L31.
    const Case cases[] = {
        { 0, false, 0.25f, "250 ms" },
        { 0, false, 0.0f, "0 ms" },
        { 0, false, 1.0f, "1000 ms" },
        { 0, true, 0.75f, "12.0 st" },
        { 0, true, 0.499f, "-0.0 st" },
        { 0, true, 0.0f, "-24.0 st" },
        { 0, true, 1.0f, "24.0 st" },
        { 1, false, 0.5f, "C" },
        { 1, true, 0.65f, "L30" },
        { 1, false, 0.35f, "R30" },
        { 1, false, 0.0f, "R100" },
        { 1, false, 1.0f, "L100" },
        { 1, false, 0.653f, "L31" },
    };

    for (const auto& c : cases)
    {
        view.curve = c.curve;
        setTonal (c.tonal);
        processor.curveSlots[0][c.curve][3].store (c.value);
        EXPECT_EQ (view.bandValueText (3), c.text) << "curve " << c.curve << ", tonal " << c.tonal << ", " << c.value;
    }
}

TEST_F (BandViewTest, GeometryAtPanelSizeAndBeyondThePlot)
{
    EXPECT_EQ (view.plotArea(), juce::Rectangle<float> (8.0f, 30.0f, 912.0f, 248.0f));

    // x 65 = 8 + 57 is the first pixel of band 1; x outside the plot clamps to band 0 or band 15.
    const std::pair<float, int> bands[] = { { -100.0f, 0 }, { 8.0f, 0 }, { 64.9f, 0 }, { 65.0f, 1 }, { 919.9f, 15 }, { 928.0f, 15 }, { 5000.0f, 15 } };

    for (auto [x, band] : bands)
        EXPECT_EQ (view.xToBand (x), band) << "x " << x;

    // y 154 is the middle of the plot and gives 0.5; y outside the plot clamps to 0 or 1.
    const std::pair<float, float> values[] = { { 278.0f, 0.0f }, { 30.0f, 1.0f }, { 154.0f, 0.5f }, { 400.0f, 0.0f }, { -20.0f, 1.0f } };

    for (auto [y, v] : values)
        EXPECT_FLOAT_EQ (view.yToValue (y), v) << "y " << y;
}

TEST_F (BandViewTest, AViewTooSmallForAPlotStillGivesBandsAndValues)
{
    // Each size leaves a plot with zero area, yet the mappings must still return a band in 0..15
    // and a value in 0..1.
    for (auto [w, h] : { std::pair{ 10, 10 }, std::pair{ 16, 68 }, std::pair{ 0, 0 } })
    {
        view.setSize (w, h);
        EXPECT_EQ (view.plotArea().getWidth() * view.plotArea().getHeight(), 0.0f);

        for (float x : { -5.0f, 8.0f, 20.0f })
        {
            auto band = view.xToBand (x);
            EXPECT_TRUE (band >= 0 && band < CurveModel::numBands);
            auto v = view.yToValue (x + 22.0f);
            EXPECT_TRUE (v >= 0.0f && v <= 1.0f);
        }

        // Drawing and painting on it must neither write a NaN nor crash.
        view.editMode = 2;
        stroke ({ { 8.0f, 30.0f }, { 12.0f, 40.0f } });
        render();

        for (int band = 0; band < CurveModel::numBands; ++band)
            EXPECT_FALSE (std::isnan (value (band)));
    }
}

//==============================================================================
TEST_F (BandViewTest, PaintsBarsButtonsAndGridInThePaletteColours)
{
    setSkin (3);
    // Band 0 at 0, bands 1 to 3 at 0.5; band 1 off, band 2 locked, and the pointer hovering over
    // band 3.
    setValues ({ 0.0f, 0.5f, 0.5f, 0.5f });
    processor.bandState[1].store (CurveModel::bandOff);
    lock (2);
    view.mouseMove (mouseEvent (view, at (3, 0.0f), {}));

    auto image = render();
    auto accent = skinColours[3];

    expectColour (image, 0, 0, juce::Colours::transparentBlack); // the rounded corner
    expectColour (image, 4, 150, Palette::surface);
    // x 64 lies between the bars of bands 0 and 1, and the y is a quarter of the way down the
    // plot.
    expectColour (image, 64, (int) (plotTop + plotHeight * 0.25f), Palette::line); // a grid line between bars

    // A value of 0 still draws a 2 px bar on the plot bottom.
    expectColour (image, 36, 277, over (accent, 217));
    expectColour (image, 36, 275, Palette::surface);

    expectColour (image, 93, 200, over (Palette::dim, 128)); // off, even though near the hover
    expectColour (image, 150, 200, over (accent, 217));      // locked bars keep the accent
    expectColour (image, 207, 200, accent);                  // hovered

    // y 17 is the row of the band state buttons above the plot.
    expectColour (image, 36, 17, over (accent, 204)); // on
    expectColour (image, 93, 17, Palette::surface);   // off: an outline only
    expectColour (image, 127, 11, Palette::dim);      // locked: a dim button ...
    auto darkest = 255;                               // ... with the word in the background colour
    // Searches the word on the locked button for its darkest green, which must be well below the
    // dim fill.
    for (int x = 125; x < 165; ++x)
        for (int y = 12; y < 23; ++y)
            darkest = juce::jmin (darkest, (int) image.getPixelAt (x, y).getGreen());
    EXPECT_LT (darkest, Palette::dim.getGreen() - 30);

    view.curve = CurveModel::panCurve;
    setValues ({ 0.5f, 1.0f, 0.5f, 0.0f });
    processor.bandState[1].store (CurveModel::bandOn);
    image = render();

    // Pan bars grow from the middle (y 154): 0.5 draws 2 px below it, 1 up to the top, 0 down to the bottom.
    expectColour (image, 36, 155, over (Palette::panAccent, 217));
    expectColour (image, 36, 152, Palette::surface);
    expectColour (image, 36, 157, Palette::surface);
    expectColour (image, 93, 32, over (Palette::panAccent, 217));
    expectColour (image, 93, 160, Palette::surface);
    expectColour (image, 207, 270, Palette::panAccent);
    expectColour (image, 207, 140, Palette::surface);
    expectColour (image, 93, 17, over (Palette::panAccent, 204));
}

TEST_F (BandViewTest, LevelHistoryRunsFromOldestAtTheLeftToNewestAtTheRight)
{
    setAll (0.0f);
    const auto history = over (Palette::text, 18);

    // Only the two newest entries are loud, and above 1: they reach 90 % of the plot (y 54.8) at the
    // right edge.
    processor.levelHistoryIndex.store (100);
    processor.levelHistory[98].store (3.0f);
    processor.levelHistory[99].store (3.0f);

    auto image = render();
    expectColour (image, 918, 200, history);
    expectColour (image, 918, 57, history);
    expectColour (image, 918, 52, Palette::surface);
    expectColour (image, 64, 200, Palette::surface);

    // With the history hidden, the right edge shows plain surface and the grid line shows through
    // again.
    view.showHistory = false;
    image = render();
    expectColour (image, 918, 200, Palette::surface);
    expectColour (image, 64, (int) (plotTop + plotHeight * 0.75f), Palette::line);
}

TEST_F (BandViewTest, HoverReadOutNamesBandCentreAndValue)
{
    view.showHistory = false;
    setAll (0.1f);
    processor.curveSlots[0][0][0].store (0.25f);

    // Hovers at a height inside the plot, then compares the read-out strip pixel for pixel with
    // the expected text drawn right-aligned in the same font and colour on the surface.
    auto readOut = [this] (float mouseX, const char* expectedText)
    {
        view.mouseMove (mouseEvent (view, { mouseX, 250.0f }, {}));
        const juce::Rectangle<int> area{ 4, 32, 912, 16 };
        auto drawn = render().getClippedImage (area);

        juce::Image expected (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (expected);
        g.fillAll (Palette::surface);
        g.setColour (Palette::text);
        g.setFont (12.0f);
        g.drawText (expectedText, expected.getBounds().toFloat(), juce::Justification::topRight, true);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                if (drawn.getPixelAt (x, y) != expected.getPixelAt (x, y))
                    return testing::AssertionFailure() << expectedText << " differs at (" << x << ", " << y << ")";

        return testing::AssertionSuccess();
    };

    // x 20 lies in band 0 and x 900 in band 15; the read-out uses 1-based band numbers and the
    // band's centre frequency.
    EXPECT_TRUE (readOut (20.0f, "Band 1  25 Hz  250 ms"));
    setTonal (true);
    processor.curveSlots[0][0][15].store (0.75f);
    EXPECT_TRUE (readOut (900.0f, "Band 16  15.5k Hz  12.0 st"));

    // Leaving the view clears the read-out, so the whole strip is back to the surface colour.
    view.mouseExit (mouseEvent (view, { 1000.0f, 250.0f }, {}));
    auto image = render();
    for (int x = 4; x < 916; ++x)
        EXPECT_EQ (image.getPixelAt (x, 40), Palette::surface) << x;
}

TEST_F (BandViewTest, TimerRepaintsTheWholeViewWhileNothingChanges)
{
    // Counts paints and records the clip of the last one, to check that the timer repaints the
    // whole view.
    struct CountingView : public BandView
    {
        using BandView::BandView;
        void paint (juce::Graphics& g) override
        {
            ++paints;
            clip = g.getClipBounds();
            BandView::paint (g);
        }
        int paints = 0;
        juce::Rectangle<int> clip;
    };

    CountingView counting{ processor };
    counting.setBounds (0, 0, viewWidth, viewHeight);
    counting.addToDesktop (0);
    counting.setVisible (true);

    // Lets the first paints after showing the view pass before counting starts.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    counting.paints = 0;
    EXPECT_TRUE (panel_test::runMessageLoopUntil ([&counting]
                                                  { return counting.paints >= 5; }));
    EXPECT_EQ (counting.clip, counting.getLocalBounds());
}

//==============================================================================
TEST_F (BandViewTest, SetBandValueRoundsToThousandthsClampsAndSkipsLockedBands)
{
    // Values are rounded to thousandths and clamped to 0..1: 0.12345 gives 0.123, 0.1236 gives
    // 0.124 and 0.9996 gives 1.0.
    const std::pair<float, float> cases[] = { { 0.12345f, 0.123f }, { 0.1236f, 0.124f }, { -0.3f, 0.0f }, { 1.7f, 1.0f }, { 0.9996f, 1.0f } };

    for (auto [written, stored] : cases)
    {
        view.setBandValue (4, written);
        EXPECT_FLOAT_EQ (value (4), stored) << written;
    }

    lock (4);
    view.setBandValue (4, 0.5f);
    // The locked band keeps 1.0, the value the last case left.
    EXPECT_FLOAT_EQ (value (4), 1.0f);

    // Only the shown curve of the shown slot is written.
    view.slot = 5;
    view.curve = CurveModel::panCurve;
    view.setBandValue (6, 0.2f);
    EXPECT_FLOAT_EQ (value (6, 5, 1), 0.2f);
    EXPECT_FLOAT_EQ (value (6, 0, 1), 0.5f);
    // The delay curve of slot 5 keeps its default.
    EXPECT_FLOAT_EQ (value (6, 5, 0), TarnwickProcessor::defaultCurveValue (0, 6, 5));
}

TEST_F (BandViewTest, PressWithoutMovementSetsThePressedBand)
{
    for (int mode : { 0, 1 })
    {
        view.editMode = mode;
        // y 295 lies below the plot and gives 0; plotTop gives 1. Only the pressed band changes in
        // either mode.
        const std::pair<float, float> heights[] = { { valueY (0.5f), 0.5f }, { 295.0f, 0.0f }, { plotTop, 1.0f } };

        for (auto [y, expected] : heights)
        {
            setAll (0.3f);
            stroke ({ { bandCentreX (7), y } });

            EXPECT_NEAR (value (7), expected, 0.0005f) << "mode " << mode << ", y " << y;
            EXPECT_FLOAT_EQ (value (6), 0.3f);
            EXPECT_FLOAT_EQ (value (8), 0.3f);
        }
    }
}

TEST_F (BandViewTest, PencilFillsEveryBandBetweenTwoEvents)
{
    setAll (0.15f);
    // The pencil draws from band 2 at 0.2 to band 6 at 0.6 in one drag, then back to band 5 at
    // 0.9.
    stroke ({ at (2, 0.2f), at (6, 0.6f), at (5, 0.9f) });

    // 2 -> 6 in one event writes the straight line; 6 -> 5 then overwrites those two.
    const float expected[] = { 0.15f, 0.15f, 0.2f, 0.3f, 0.4f, 0.9f, 0.6f, 0.15f };

    for (int band = 0; band < 8; ++band)
        EXPECT_NEAR (value (band), expected[band], 0.0005f) << band;

    // Within one band the value follows the pointer.
    stroke ({ at (9, 0.2f), { bandCentreX (9) + 10.0f, valueY (0.7f) } });
    EXPECT_NEAR (value (9), 0.7f, 0.0005f);
}

TEST_F (BandViewTest, LineRestoresTheCurveOfThePressOnEveryDrag)
{
    view.editMode = 1;

    // Blends that are not multiples of 0.001, as interpolation between slots leaves them.
    setAll (0.31416f);
    // The line goes from band 0 at 0.2 out to band 4, then back to band 2; each drag restores the
    // curve as it was at the press, so bands 3 and 4 end at their old values.
    stroke ({ at (0, 0.2f), at (4, 0.6f), at (2, 0.4f) });

    for (int band = 0; band <= 2; ++band)
        EXPECT_NEAR (value (band), 0.2f + 0.1f * (float) band, 0.0005f) << band;

    // The restored values come back rounded to thousandths: 0.31416 gives 0.314.
    for (int band = 3; band < CurveModel::numBands; ++band)
        EXPECT_FLOAT_EQ (value (band), 0.314f) << band;
}

TEST_F (BandViewTest, ShiftHoldsPencilAndLineAtThePressHeight)
{
    for (int mode : { 0, 1 })
    {
        view.editMode = mode;
        setAll (0.3f);
        // With shift held, every band the stroke crosses gets the height of the press, 0.7,
        // whatever heights the drags reach.
        stroke ({ at (1, 0.7f), at (3, 0.1f), at (5, 0.95f) }, leftShift);

        for (int band = 1; band <= 5; ++band)
            EXPECT_NEAR (value (band), 0.7f, 0.0005f) << "mode " << mode << ", band " << band;

        EXPECT_FLOAT_EQ (value (6), 0.3f);
    }
}

TEST_F (BandViewTest, AStrokeToTheBottomStoresPlusZero)
{
    // The interpolated value of the far band ends a rounding error below 0.
    stroke ({ at (0, 0.1f), at (11, 0.0f) });

    EXPECT_EQ (value (11), 0.0f);
    EXPECT_FALSE (std::signbit (value (11)));
    const auto text = processor.getFullState().toXmlString();
    // The saved XML must hold no negative zero.
    EXPECT_FALSE (text.contains ("\"-0") || text.contains (" -0"));
}

TEST_F (BandViewTest, StrokesLeavingTheViewUseTheNearestBandAndValue)
{
    setAll (0.3f);
    // The pencil dragged past the left and bottom edges writes 0 into band 0, the nearest band.
    stroke ({ at (1, 0.5f), { -200.0f, 900.0f } });
    EXPECT_FLOAT_EQ (value (0), 0.0f);
    EXPECT_NEAR (value (1), 0.5f, 0.0005f);

    view.editMode = 1;
    // The line from band 13 at 0.5 to past the top right ends at band 15 with 1, so band 14,
    // halfway along, gets 0.75.
    stroke ({ at (13, 0.5f), { 3000.0f, -400.0f } });
    EXPECT_FLOAT_EQ (value (15), 1.0f);
    EXPECT_NEAR (value (14), 0.75f, 0.0005f);
}

TEST_F (BandViewTest, EveryToolLeavesLockedBandsAlone)
{
    for (int mode : { 0, 1, 2 })
    {
        view.editMode = mode;
        setAll (0.3f);
        lock (4);
        processor.curveSlots[0][0][4].store (0.1234f);

        press (at (2, 0.9f));
        drag (at (4, 0.9f));
        drag (at (6, 0.9f));
        // One timer tick, so that the brush pull on the timer is covered too.
        view.timerCallback();
        release (at (6, 0.9f));

        EXPECT_FLOAT_EQ (value (4), 0.1234f) << "mode " << mode;
        // Band 5 beyond the locked band is still drawn, which shows the stroke went past it.
        EXPECT_GT (value (5), 0.5f) << "mode " << mode;
    }
}

TEST_F (BandViewTest, BrushPullsByAGaussianAndKeepsPullingWhileHeld)
{
    view.editMode = 2;
    setAll (0.2f);
    // Pressing at band 5 with value 1 pulls from 0.2 halfway, to 0.6, and the neighbours by
    // falling weights on both sides.
    press (at (5, 1.0f));

    // Half of the distance at the band under the pointer, less with distance.
    const float pulled[] = { 0.203f, 0.218f, 0.269f, 0.383f, 0.529f, 0.6f, 0.529f, 0.383f, 0.269f, 0.218f, 0.203f };

    for (int band = 0; band <= 10; ++band)
        EXPECT_FLOAT_EQ (value (band), pulled[band]) << band;

    // Each tick pulls the band under the pointer by 12 % of what remains, until a step rounds away.
    auto expected = 0.6f;

    for (int tick = 0; tick < 10; ++tick)
    {
        view.timerCallback();
        // The first tick gives 0.6 + 0.4 × 0.12 = 0.648; each later value is rounded to
        // thousandths in the same way.
        expected = std::round ((expected + (1.0f - expected) * 0.12f) * 1000.0f) / 1000.0f;
        EXPECT_FLOAT_EQ (value (5), expected) << tick;
    }

    for (int tick = 0; tick < 200; ++tick)
        view.timerCallback();

    // A step rounds away once 12 % of the remainder is under half a thousandth, so the value
    // settles above 0.995 and a further tick leaves it as it is.
    auto settled = value (5);
    EXPECT_GT (settled, 0.995f);
    view.timerCallback();
    EXPECT_FLOAT_EQ (value (5), settled);

    // The real timer pulls too, and stops once the button is up.
    press (at (12, 0.0f));
    // Pressing at band 12 with value 0 must lower the value through the real timer alone, with no
    // manual ticks.
    auto before = value (12);
    EXPECT_TRUE (panel_test::runMessageLoopUntil ([&]
                                                  { return value (12) < before - 0.01f; }));

    release (at (12, 0.0f));
    auto afterRelease = value (12);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_FLOAT_EQ (value (12), afterRelease);
}

TEST_F (BandViewTest, ShiftDoesNotHoldTheBrush)
{
    view.editMode = 2;
    setAll (0.5f);
    // The press at 0.5 pulls nothing; the drag to 1.0 pulls halfway, to 0.75, which shows that
    // shift did not hold the height of the press.
    stroke ({ at (8, 0.5f), at (8, 1.0f) }, leftShift);
    EXPECT_NEAR (value (8), 0.75f, 0.001f);
}

//==============================================================================
TEST_F (BandViewTest, StripClicksCycleBandStatesAndNeverDraw)
{
    setAll (0.3f);
    // A point on the button row of band 9: each click moves the state on to 1, then 2, then back
    // to 0, and the drags into the plot that follow draw nothing.
    const juce::Point<float> button{ bandCentreX (9), 17.0f };

    for (int expected : { 1, 2, 0 })
    {
        stroke ({ button, at (9, 0.9f), at (12, 0.9f) });
        EXPECT_EQ (processor.bandState[9].load(), expected);
    }

    for (int band = 0; band < CurveModel::numBands; ++band)
        EXPECT_FLOAT_EQ (value (band), 0.3f);
}

//==============================================================================
TEST (BandValueParser, ReadsTypedValues)
{
    struct Case
    {
        int curve;
        bool tonal;
        const char* text;
        float value;
    };

    // On the pan curve, L or R may come first in either case, a bare number reads as right, a
    // minus sign as left, and values clamp at 100. On curve 0 the number is read as milliseconds,
    // clamped to 0..1000; in tonal mode ±24 semitones span 0..1. The value −1 marks text such as
    // "", "ms", a bare "L", or "C" on curve 0, from which nothing is written.
    const Case cases[] = {
        { 1, false, "L30", 0.65f },
        { 1, false, "R30", 0.35f },
        { 1, false, "30", 0.35f },
        { 1, false, "-30", 0.65f },
        { 1, false, " c ", 0.5f },
        { 1, false, "r-30", 0.35f },
        { 1, false, "L300", 1.0f },
        { 1, false, "L", -1.0f },
        { 0, false, "C", -1.0f },
        { 0, false, "250", 0.25f },
        { 0, false, "250 ms", 0.25f },
        { 0, false, "1e3", 0.013f },
        { 0, false, "-", 0.0f },
        { 0, false, "-40", 0.0f },
        { 0, false, "2000", 1.0f },
        { 0, false, "", -1.0f },
        { 0, false, "ms", -1.0f },
        { 0, false, "1.2.3", 0.0012f },
        { 0, true, "-12", 0.25f },
        { 0, true, "12", 0.75f },
        { 0, true, "30", 1.0f },
        { 0, true, "-30 st", 0.0f },
        { 0, true, "0", 0.5f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (parseBandValue (c.curve, c.tonal, c.text), c.value) << c.text << " (curve " << c.curve << ", tonal " << c.tonal << ")";
}

//==============================================================================
namespace
{
    // The menu items' accessibility titles, in the order of the menu's children.
    juce::StringArray menuTitles (juce::Component& menu)
    {
        juce::StringArray titles;

        for (auto* item : menu.getChildren())
            if (auto* handler = item->getAccessibilityHandler())
                titles.add (handler->getTitle());

        return titles;
    }

    /** Chooses an item as a click would, then lets its action run. */
    void choose (juce::Component& menu, const juce::String& title)
    {
        for (auto* item : menu.getChildren())
            if (auto* handler = item->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == title)
                handler->getActions().invoke (juce::AccessibilityActionType::press);

        // The chosen action runs asynchronously, so the message loop runs briefly for it.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    void closeMenus()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    juce::TextEditor& valueEditorOf (BandView& view)
    {
        // The value editor is taken to be the view's first child component.
        auto* editor = dynamic_cast<juce::TextEditor*> (view.getChildComponent (0));
        jassert (editor != nullptr);
        return *editor;
    }

    /** Types into the editor key by key, then presses the key that ends the entry. */
    void type (juce::TextEditor& editor, const juce::String& text, int endKey = juce::KeyPress::returnKey)
    {
        // Sends each character as its own key press, so the editor handles it as typing.
        for (auto c : text)
            editor.keyPressed (juce::KeyPress (0, {}, c));

        editor.keyPressed (juce::KeyPress (endKey));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
} // namespace

TEST_F (BandViewTest, RightClickOpensTheBandMenuAndChangesNothing)
{
    processor.curveSlots[0][0][3].store (0.25f);

    // A right-click on the button row and one on the plot open the same menu, and the right-button
    // drag that follows draws nothing.
    for (float y : { 17.0f, valueY (0.9f) })
    {
        press ({ bandCentreX (3), y }, right);
        drag (at (5, 0.9f), right);
        release (at (5, 0.9f));

        auto* menu = panel_test::openMenu();
        ASSERT_NE (menu, nullptr);
        // The first item names the band, numbered from 1, and its value text.
        EXPECT_EQ (menuTitles (*menu), juce::StringArray ("Band 4: 250 ms", "Set value...", "Set all bands...", "Copy this value to all bands"));
        closeMenus();

        EXPECT_EQ (processor.bandState[3].load(), CurveModel::bandOn);
        EXPECT_FLOAT_EQ (value (3), 0.25f);
        EXPECT_FLOAT_EQ (value (5), TarnwickProcessor::defaultCurveValue (0, 5, 0));
    }
}

TEST_F (BandViewTest, CopyToAllBandsTakesTheValueWhenChosen)
{
    lock (7);
    processor.curveSlots[0][0][7].store (0.9f);
    press (at (3, 0.5f), right);
    // The value changes after the menu opens: the copy takes 0.4, the value when the item is
    // chosen, and locked band 7 keeps 0.9.
    processor.curveSlots[0][0][3].store (0.4f);

    auto* menu = panel_test::openMenu();
    ASSERT_NE (menu, nullptr);
    choose (*menu, "Copy this value to all bands");

    for (int band = 0; band < CurveModel::numBands; ++band)
        EXPECT_FLOAT_EQ (value (band), band == 7 ? 0.9f : 0.4f) << band;
}

TEST_F (BandViewTest, ValueEditorWritesTheTypedValueOfTheShownCurve)
{
    showOnScreen();
    struct Case
    {
        int curve;
        bool tonal;
        float start;
        const char* shown;
        const char* typed; // empty: Return on the text as shown
        float written;
    };

    // The editor shows the value without its unit. Pressing Return on "L31" writes what the text
    // means, 31 / 200 + 0.5 = 0.655, not the 0.653 stored before. Text with no digits writes
    // nothing.
    const Case cases[] = {
        { 0, false, 0.25f, "250", "400 ms", 0.4f },
        { 0, true, 0.75f, "12.0", "-12", 0.25f },
        { 1, false, 0.5f, "C", "l30", 0.65f },
        { 1, false, 0.653f, "L31", "", 0.655f }, // rounded to what the text shows
        { 0, false, 0.25f, "250", "ms", 0.25f }, // no digits: nothing written
    };

    for (const auto& c : cases)
    {
        view.curve = c.curve;
        setTonal (c.tonal);
        processor.curveSlots[0][c.curve][6].store (c.start);
        processor.curveSlots[0][c.curve][7].store (c.start);

        view.openValueEditor (6, false);
        auto& editor = valueEditorOf (view);
        EXPECT_TRUE (editor.isVisible());
        EXPECT_EQ (editor.getText(), c.shown);

        // The shown text is selected, so typing replaces it.
        type (editor, c.typed);
        EXPECT_FALSE (editor.isVisible()) << c.typed;
        EXPECT_FLOAT_EQ (value (6), c.written) << c.typed;
        // Band 7 holds the same starting value, and it must stay unchanged: only the opened band
        // is written.
        EXPECT_FLOAT_EQ (value (7), c.start) << c.typed;
    }
}

TEST_F (BandViewTest, SetAllBandsFromTheMenuSkipsLockedBands)
{
    showOnScreen();
    processor.curveSlots[0][0][3].store (0.25f);
    lock (7);

    press (at (3, 0.5f), right);
    auto* menu = panel_test::openMenu();
    ASSERT_NE (menu, nullptr);
    choose (*menu, "Set all bands...");

    auto& editor = valueEditorOf (view);
    EXPECT_EQ (editor.getText(), "250");
    // For "Set all bands" the editor is centred in the view: (928 − 84) / 2 = 422.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (422, 48, 84, 24));
    type (editor, "600");

    // Every band but locked band 7 gets 600 ms, which is 0.6.
    for (int band = 0; band < CurveModel::numBands; ++band)
        EXPECT_FLOAT_EQ (value (band), band == 7 ? TarnwickProcessor::defaultCurveValue (0, 7, 0) : 0.6f) << band;
}

TEST_F (BandViewTest, ValueEditorSitsOverItsBandInsideTheView)
{
    showOnScreen();
    // The editor is centred on its band and kept inside the view: band 3 gives 207.5 − 42 ≈ 166,
    // band 0 is clamped to 0 and band 15 to 928 − 84 = 844.
    const std::pair<int, int> lefts[] = { { 0, 0 }, { 3, 166 }, { 15, 844 } };

    for (auto [band, x] : lefts)
    {
        view.openValueEditor (band, false);
        EXPECT_EQ (valueEditorOf (view).getBounds(), juce::Rectangle<int> (x, 48, 84, 24)) << band;
    }

    view.setSize (60, 40);
    view.openValueEditor (15, true);
    // In a 60 × 40 view the editor shrinks to the view's width and is moved up to fit: 40 − 24 =
    // 16.
    EXPECT_EQ (valueEditorOf (view).getBounds(), juce::Rectangle<int> (0, 16, 60, 24));
}

TEST_F (BandViewTest, EscapeAndLostFocusCloseTheValueEditorWithoutWriting)
{
    showOnScreen();
    processor.curveSlots[0][0][2].store (0.25f);

    view.openValueEditor (2, false);
    auto& editor = valueEditorOf (view);
    // Escape closes the editor and drops the typed 900; losing focus also closes it without
    // writing.
    type (editor, "900", juce::KeyPress::escapeKey);
    EXPECT_FALSE (editor.isVisible());

    view.openValueEditor (2, false);
    editor.giveAwayKeyboardFocus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (editor.isVisible());
    EXPECT_FLOAT_EQ (value (2), 0.25f);
}

TEST_F (BandViewTest, AMenuThatOutlivesItsViewDoesNothing)
{
    auto owned = std::make_unique<BandView> (processor);
    owned->setSize (viewWidth, viewHeight);
    panel_test::press (owned.get());
    owned->mouseDown (mouseEvent (*owned, at (3, 0.5f), right));

    auto* menu = panel_test::openMenu();
    ASSERT_NE (menu, nullptr);
    // The view is destroyed while its menu is still open; choosing an item afterwards must change
    // no value.
    owned.reset();

    choose (*menu, "Copy this value to all bands");
    closeMenus();

    for (int band = 0; band < CurveModel::numBands; ++band)
        EXPECT_FLOAT_EQ (value (band), TarnwickProcessor::defaultCurveValue (0, band, 0));
}

//==============================================================================
TEST_F (BandViewTest, ResetPutsTheDefaultsOfTheShownSlotBackRounded)
{
    for (int slot : { 0, 3, 7 })
    {
        // Reset writes the shown slot's defaults, rounded to thousandths, and skips locked band 5.
        view.slot = slot;
        setAll (0.9f, slot);
        lock (5);
        view.resetCurve();

        for (int band = 0; band < CurveModel::numBands; ++band)
        {
            auto expected = std::round (TarnwickProcessor::defaultCurveValue (0, band, slot) * 1000.0f) / 1000.0f;
            EXPECT_FLOAT_EQ (value (band, slot), band == 5 ? 0.9f : expected) << slot << ", " << band;
        }
    }

    // The defaults of slot 0 run from 0.1 at band 0 to 0.6 at band 15, and those of slot 7 the
    // other way round.
    EXPECT_FLOAT_EQ (value (0, 0), 0.1f);
    EXPECT_FLOAT_EQ (value (15, 0), 0.6f);
    EXPECT_FLOAT_EQ (value (0, 7), 0.6f);
    EXPECT_FLOAT_EQ (value (15, 7), 0.1f);

    view.curve = CurveModel::panCurve;
    setAll (0.2f, 7);
    view.resetCurve();
    // Resetting the pan curve centres it; band 5 is still locked from the loop above and keeps
    // 0.2.
    EXPECT_EQ (view.bandValueText (0), "C");
    EXPECT_FLOAT_EQ (value (5, 7), 0.2f);
}

TEST_F (BandViewTest, InterpolateBlendsTheFirstAndLastSlotUnrounded)
{
    view.slot = 4; // plays no part
    setAll (0.1f, 0);
    setAll (0.6f, 7);
    processor.curveSlots[7][0][2].store (0.1f);
    lock (9);
    view.interpolateSlots();

    // A straight blend from slot 0 to slot 7 in seven steps of (0.6 − 0.1) / 7 ≈ 0.0714.
    const float blends[] = { 0.1f, 0.171429f, 0.242857f, 0.314286f, 0.385714f, 0.457143f, 0.528571f, 0.6f };

    for (int slot = 0; slot < CurveModel::numSlots; ++slot)
    {
        EXPECT_NEAR (value (0, slot), blends[slot], 1e-6f) << slot;
        EXPECT_FLOAT_EQ (value (2, slot), 0.1f) << slot; // equal ends copy through
        // Locked band 9 keeps the default of each middle slot; only the two end slots hold the
        // values set here.
        EXPECT_FLOAT_EQ (value (9, slot), slot == 0 ? 0.1f : slot == 7 ? 0.6f
                                                                       : TarnwickProcessor::defaultCurveValue (0, 9, slot));
        EXPECT_FLOAT_EQ (value (0, slot, 1), 0.5f); // the other curve
    }

    // The blend is not rounded to thousandths, unlike drawn values.
    EXPECT_NE (value (0, 1) * 1000.0f, std::round (value (0, 1) * 1000.0f));
}

TEST_F (BandViewTest, RandomCurveWritesThousandthsAndSkipsLockedBands)
{
    view.randomiseCurve();
    std::set<float> distinct;

    for (int band = 0; band < CurveModel::numBands; ++band)
    {
        auto v = value (band);
        EXPECT_TRUE (v >= 0.0f && v <= 1.0f);
        EXPECT_FLOAT_EQ (v, std::round (v * 1000.0f) / 1000.0f);
        distinct.insert (v);
    }

    // More than 8 different values among 16 bands shows that each band gets its own random value.
    EXPECT_GT (distinct.size(), 8u);

    for (int band = 0; band < CurveModel::numBands; ++band)
        lock (band);

    // With every band locked, the curve is left exactly as it was, even where a value is not a
    // multiple of 0.001.
    setAll (0.1234f);
    view.randomiseCurve();

    for (int band = 0; band < CurveModel::numBands; ++band)
        EXPECT_FLOAT_EQ (value (band), 0.1234f);
}
