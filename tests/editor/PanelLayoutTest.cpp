/*
 * Pins the panel's layout and painting. It checks the rectangle of each child at the 960 by 600
 * design size, and how a stored or imposed editor size maps to one uniform scale and offset of the
 * panel. It also checks that no pixel of the editor's image is left uncovered, what the panel
 * itself paints, and which control states it shows on opening. Sizes and opening states run as
 * parameterised suites, and expectEveryPixelPaintedOpaque is shared by the size tests.
 */
#include "PanelTestSupport.h"

#include "editor/Palette.h"

#include <array>

using namespace panel_test;

namespace
{
    using PanelLayout = EditorFixture;
} // namespace

TEST_F (PanelLayout, EveryChildHasItsRectangleAtTheDesignSize)
{
    openEditor();
    auto& p = panel();

    // Rectangles are in the panel's own coordinates, before the editor's scale is applied.
    std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> expected{
        { &p.undoIcon, { 880, 8, 30, 30 } },
        { &p.redoIcon, { 914, 8, 30, 30 } },
        { &p.curveButtons[0], { 18, 46, 60, 28 } },
        { &p.curveButtons[1], { 82, 46, 60, 28 } },
        { &p.modeButtons[0], { 162, 46, 60, 28 } },
        { &p.modeButtons[1], { 226, 46, 60, 28 } },
        { &p.modeButtons[2], { 290, 46, 60, 28 } },
        { &p.prevPresetIcon, { 618, 46, 26, 28 } },
        { &p.presetBox, { 646, 46, 132, 28 } },
        { &p.nextPresetIcon, { 780, 46, 26, 28 } },
        { &p.dice, { 814, 44, 32, 32 } },
        { &p.optionsButton, { 854, 46, 90, 28 } },
        { &p.bandView, { 16, 86, 928, 300 } },
        { &p.filterLabel, { 16, 428, 130, 22 } },
        { &p.filterBox, { 16, 450, 130, 26 } },
        { &p.processingLabel, { 16, 490, 130, 22 } },
        { &p.processingBox, { 16, 512, 130, 26 } },
        { &p.cautionLabel, { 16, 546, 130, 40 } },
        { &p.stereoButton, { 638, 421, 88, 37 } },
        { &p.pingPongButton, { 638, 464, 88, 37 } },
        { &p.knobs[6].label, { 638, 504, 88, 18 } },
        { &p.knobs[6].slider, { 638, 522, 88, 70 } },
        { &p.caution, { 826, 461, 32, 86 } },
        { &p.lockIcon, { 864, 418, 20, 20 } },
        { &p.knobs[7].label, { 884, 418, 40, 20 } },
        { &p.knobs[7].slider, { 864, 438, 80, 154 } },
    };

    for (int k = 0; k < 8; ++k)
        expected.push_back ({ &p.slotButtons[k], { 370 + 30 * k, 46, 26, 28 } });

    for (int i = 0; i < 6; ++i)
    {
        // Knobs step 81 px, with each slider 4 px inside its label's column; knob 5's label spans
        // 551 to 632, clear of stereo at 638.
        expected.push_back ({ &p.knobs[i].label, { 146 + 81 * i, 447, 81, 20 } });
        expected.push_back ({ &p.knobs[i].slider, { 150 + 81 * i, 467, 73, 95 } });
    }

    for (int k = 0; k < 4; ++k)
        expected.push_back ({ &p.toggleButtons[k], { 738, 421 + 43 * k, 88, 37 } });

    for (const auto& [child, bounds] : expected)
        EXPECT_EQ (child->getBounds(), bounds) << child->getName() << " " << child->getBounds().toString();

    // Every child but the tooltip window is in the table, and none of them overlap.
    EXPECT_EQ ((int) expected.size(), p.getNumChildComponents() - 1);

    // Every pair of rectangles is compared once; rectangles that only touch at an edge do not
    // count as intersecting.
    for (size_t a = 0; a < expected.size(); ++a)
        for (size_t b = a + 1; b < expected.size(); ++b)
            EXPECT_FALSE (expected[a].second.intersects (expected[b].second)) << expected[a].second.toString() << " " << expected[b].second.toString();
}

namespace
{
    // storedWidth is written to processor.editorWidth before opening; width and height are the
    // size the editor must open at.
    struct SizeCase
    {
        int storedWidth;
        int width;
        int height;
    };

    class EditorSize : public EditorFixture,
                       public testing::WithParamInterface<SizeCase>
    {
    };
} // namespace

TEST_P (EditorSize, OpensAtTheStoredWidthWithOneScaleForThePanel)
{
    processor.editorWidth = GetParam().storedWidth;
    openEditor();

    EXPECT_EQ (editor->getWidth(), GetParam().width);
    EXPECT_EQ (editor->getHeight(), GetParam().height);
    // The width the editor opened at is written back to the processor.
    EXPECT_EQ (processor.editorWidth, GetParam().width);

    // One scale comes from the width alone; 1200 / 960 = 1.25, while the panel's bounds stay 960
    // by 600.
    const auto scale = (float) GetParam().width / 960.0f;
    EXPECT_EQ (panel().getTransform(), juce::AffineTransform::scale (scale));
    EXPECT_EQ (panel().getBounds(), juce::Rectangle<int> (0, 0, 960, 600));
}

namespace
{
    /** Nothing behind an opaque editor is painted, and the panel leaves out its background where the
        band view covers it: no pixel may stay uncovered, the band view's anti-aliased edges and the
        panel's own edges between pixels included.
    */
    void expectEveryPixelPaintedOpaque (TarnwickEditor& editor)
    {
        // Only an opaque editor is expected to cover every pixel.
        ASSERT_TRUE (editor.isOpaque());

        // Drawn as a window draws it: into a cleared image that has an alpha channel.
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);

        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        int uncovered = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (pixels.getPixelColour (x, y).getAlpha() != 255 && ++uncovered == 1)
                    ADD_FAILURE() << editor.getBounds().toString() << ": first uncovered pixel at (" << x << ", " << y << ")";

        EXPECT_EQ (uncovered, 0);
    }
} // namespace

TEST_P (EditorSize, PaintsEveryPixelOfTheWindowOpaque)
{
    processor.editorWidth = GetParam().storedWidth;
    openEditor();
    expectEveryPixelPaintedOpaque (*editor);
}

// A stored 0 opens at 960 by 600. 1001 gives 625, since 1001 / 1.6 = 625.625 truncated, and 576
// and 1920 are the limits.
INSTANTIATE_TEST_SUITE_P (StoredWidths,
                          EditorSize,
                          testing::Values (SizeCase{ 0, 960, 600 },
                                           SizeCase{ 1001, 1001, 625 },
                                           SizeCase{ 1200, 1200, 750 },
                                           SizeCase{ 576, 576, 360 },
                                           SizeCase{ 1920, 1920, 1200 }),
                          [] (const testing::TestParamInfo<SizeCase>& test)
                          { return "Stored" + std::to_string (test.param.storedWidth); });

TEST_F (PanelLayout, AResizeIsKeptForTheNextEditorWithinTheLimitsAndAspectRatio)
{
    openEditor();
    auto* constrainer = editor->getConstrainer();
    // The limits keep the 1.6 aspect ratio, from 576 by 360 up to 1920 by 1200.
    EXPECT_EQ (constrainer->getMinimumWidth(), 576);
    EXPECT_EQ (constrainer->getMinimumHeight(), 360);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1920);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1200);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.6);
    EXPECT_TRUE (editor->isResizable());

    editor->setSize (1440, 900);
    // 1440 / 960 gives a scale of 1.5.
    EXPECT_EQ (panel().getTransform(), juce::AffineTransform::scale (1.5f));
    closeEditor();

    // A new editor opens at the size kept from the resize.
    openEditor();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1440, 900));
}

TEST_F (PanelLayout, AnImposedSizeShowsTheWholePanelCentredAtTheLargestScaleThatFits)
{
    openEditor();

    struct Case
    {
        int width, height;
        float scale;
        int left, top;
    };

    // The scale is mostly the smaller of width / 960 and height / 600, with the spare space split
    // evenly. For 1600 by 500 it is 5/6, the panel is 800 wide and left = 400. For 100 by 3000 the
    // spare 2937.5 halves to 1468.75, giving 1469. The 1001 cases keep the width's scale even
    // though the panel's height at that scale, 625.6, exceeds the window's by under a pixel.
    const Case cases[]{
        { 1600, 500, 500.0f / 600.0f, 400, 0 },
        { 960, 1000, 1.0f, 0, 200 },
        { 100, 3000, 100.0f / 960.0f, 0, 1469 },
        // A pixel shorter than the aspect ratio: the height sets the scale, and the panel is 998.4 wide.
        { 1000, 624, 624.0f / 600.0f, 1, 0 },
        // The aspect ratio's height truncated or rounded: the width sets the scale, as it always did.
        { 1001, 625, 1001.0f / 960.0f, 0, 0 },
        { 1001, 626, 1001.0f / 960.0f, 0, 0 },
    };

    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        // The scale applies first, and then the offset in editor pixels.
        EXPECT_EQ (panel().getTransform(), juce::AffineTransform::scale (c.scale).translated ((float) c.left, (float) c.top)) << c.width << " x " << c.height;
        EXPECT_EQ (processor.editorWidth, c.width);
        // The bars around a centred panel must be painted opaque as well.
        expectEveryPixelPaintedOpaque (*editor);
    }
}

//==============================================================================
TEST_F (PanelLayout, PanelPaintsBackgroundTitleAndSeparator)
{
    openEditor();
    const auto image = render (panel());

    EXPECT_TRUE (near (image.getPixelAt (5, 300), Palette::background));
    EXPECT_TRUE (near (image.getPixelAt (100, 399), Palette::background));
    // The separator is one pixel high, at y = 400.
    EXPECT_TRUE (near (image.getPixelAt (100, 400), Palette::line));
    EXPECT_TRUE (near (image.getPixelAt (100, 401), Palette::background));
    // The line stops 16 px from either side.
    EXPECT_TRUE (near (image.getPixelAt (8, 400), Palette::background));
    EXPECT_TRUE (near (image.getPixelAt (950, 400), Palette::background));

    // The title is drawn in the skin colour.
    bool titleInSkin = false;
    // Looks for any pixel within 8 steps of the skin colour, because anti-aliased text may never
    // hit it exactly.
    for (int x = 18; x < 120 && ! titleInSkin; ++x)
        for (int y = 10; y < 36 && ! titleInSkin; ++y)
            titleInSkin = near (image.getPixelAt (x, y), skinColour(), 8);
    EXPECT_TRUE (titleInSkin);

    // Twice the size is drawn at twice the resolution, not magnified.
    const auto doubled = render (panel(), 2.0f);
    EXPECT_EQ (doubled.getWidth(), 1920);
    // At 2x the separator covers y = 800 and stops short of 802, so it stays thin rather than
    // blurred.
    EXPECT_TRUE (near (doubled.getPixelAt (200, 800), Palette::line));
    EXPECT_TRUE (near (doubled.getPixelAt (200, 802), Palette::background));

    // Snapshots are written only when the environment variable names a folder.
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("TARNWICK_SNAPSHOT_DIR", {}); folder.isNotEmpty())
    {
        for (const auto& [scale, name] : { std::pair{ 1.0f, "panel-1x.png" }, std::pair{ 2.0f, "panel-2x.png" } })
        {
            juce::FileOutputStream out (juce::File (folder).getChildFile (name));
            // FileOutputStream opens an existing file at its end, so the position is reset and the
            // old content cut off before writing.
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (render (panel(), scale), out);
        }
    }
}

namespace
{
    // Parameter values as the host sets them; filter and processing are item indices counted from
    // 0.
    struct OpeningCase
    {
        float pingPong, tonal, release, filter, processing;
        bool mixLocked;
    };

    class OpeningState : public EditorFixture,
                         public testing::WithParamInterface<OpeningCase>
    {
    };

    std::string nameOf (const testing::TestParamInfo<OpeningCase>& test)
    {
        const auto& c = test.param;
        std::string name = c.pingPong > 0.5f ? "PingPong" : "Stereo";

        if (c.tonal > 0.5f)
            name += "Tonal";

        if (c.release > 0.5f)
            name += "Release";

        // filter indexes the three names, so it must be 0, 1 or 2.
        name += std::array{ "Soft", "Hard", "Lineal" }[(size_t) c.filter];
        name += c.processing > 0.5f ? "Saturate" : "Clean";

        if (c.mixLocked)
            name += "MixLocked";

        return name;
    }
} // namespace

TEST_P (OpeningState, ControlsShowTheStateAtTheMomentOfOpening)
{
    const auto& c = GetParam();
    AudioTest::setParameter (processor, "pingPong", c.pingPong);
    AudioTest::setParameter (processor, "tonal", c.tonal);
    AudioTest::setParameter (processor, "release", c.release);
    AudioTest::setParameter (processor, "filter", c.filter);
    AudioTest::setParameter (processor, "processing", c.processing);
    processor.mixLocked = c.mixLocked;

    openEditor();
    auto& p = panel();

    EXPECT_EQ (p.pingPongButton.getToggleState(), c.pingPong > 0.5f);
    // Stereo shows the opposite of ping-pong.
    EXPECT_EQ (p.stereoButton.getToggleState(), c.pingPong < 0.5f);
    EXPECT_EQ (p.lockIcon.getToggleState(), c.mixLocked);

    const auto loud = c.tonal > 0.5f && c.release > 0.5f;
    EXPECT_EQ (p.caution.isVisible(), loud);
    EXPECT_EQ (p.cautionLabel.isVisible(), loud);

    EXPECT_EQ (p.filterBox.getText(), juce::StringArray ({ "Soft", "Hard", "Lineal" })[(int) c.filter]);
    EXPECT_EQ (p.processingBox.getText(), juce::StringArray ({ "Clean", "Saturate" })[(int) c.processing]);

    // Each radio row opens with its first button on.
    for (auto* row : { &p.curveButtons[0], &p.modeButtons[0], &p.slotButtons[0] })
        EXPECT_TRUE (row->getToggleState());
    // The dice opens showing face 5.
    EXPECT_EQ (p.dice.face, 5);
}

INSTANTIATE_TEST_SUITE_P (States,
                          OpeningState,
                          testing::Values (OpeningCase{ 1, 0, 0, 0, 0, false },
                                           OpeningCase{ 0, 1, 1, 2, 1, true },
                                           OpeningCase{ 0, 1, 0, 1, 0, false },
                                           OpeningCase{ 1, 0, 1, 2, 1, true }),
                          nameOf);
