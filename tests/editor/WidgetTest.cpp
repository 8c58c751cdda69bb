#include "PanelTestSupport.h"

#include "editor/Palette.h"

using namespace panel_test;

TEST (Icon, InactiveIsFaintTextAndActiveIsTheSkin)
{
    TarnwickPanel::Icon undo (TarnwickPanel::Icon::undo);
    undo.setSize (30, 30);

    // A pixel inside the arrow head, clear of the arc's end.
    undo.setEnabled (false);
    EXPECT_TRUE (near (render (undo).getPixelAt (6, 19), Palette::text.withAlpha (0.35f)));

    undo.setEnabled (true);
    EXPECT_TRUE (near (render (undo).getPixelAt (6, 19), skinColour()));
}

TEST (Icon, LockShowsItsStateInBodyAndShackle)
{
    TarnwickPanel::Icon lock (TarnwickPanel::Icon::lock);
    lock.setSize (30, 30);

    // Body centre, and the right leg of the shackle just above the body: there only when locked.
    lock.setToggleState (true, juce::dontSendNotification);
    const auto locked = render (lock);
    EXPECT_TRUE (near (locked.getPixelAt (15, 19), skinColour()));
    EXPECT_GT (locked.getPixelAt (19, 12).getAlpha(), 200);

    lock.setToggleState (false, juce::dontSendNotification);
    const auto open = render (lock);
    EXPECT_TRUE (near (open.getPixelAt (15, 19), Palette::text.withAlpha (0.35f)));
    EXPECT_EQ (open.getPixelAt (19, 12).getAlpha(), 0);
}

TEST (Dice, FacesShowTheirPipsAndOutOfRangeFacesClamp)
{
    TarnwickPanel::Dice dice;
    dice.setSize (32, 32);

    // e = 28, so the 3 x 3 grid's centres lie at 9, 16 and 23.
    const std::vector<std::pair<int, std::vector<int>>> faces{
        // face, pips as row * 3 + column
        { 1, { 4 } },
        { 2, { 0, 8 } },
        { 3, { 0, 4, 8 } },
        { 4, { 0, 2, 6, 8 } },
        { 5, { 0, 2, 4, 6, 8 } },
        { 6, { 0, 2, 3, 5, 6, 8 } },
        { 0, { 4 } },
        { 9, { 0, 2, 3, 5, 6, 8 } },
    };

    for (const auto& [face, pips] : faces)
    {
        dice.face = face;
        const auto image = render (dice);

        for (int cell = 0; cell < 9; ++cell)
        {
            const auto colour = image.getPixelAt (9 + 7 * (cell % 3), 9 + 7 * (cell / 3));
            const auto isPip = std::find (pips.begin(), pips.end(), cell) != pips.end();
            EXPECT_TRUE (near (colour, isPip ? skinColour() : Palette::surface)) << "face " << face << " cell " << cell;
        }
    }
}

TEST (Caution, DrawsBracketTriangleAndTheWordAlongItsEdge)
{
    TarnwickPanel::Caution caution;
    caution.setSize (32, 86);
    const auto image = render (caution);
    const juce::Colour amber (0xFFF5C542);

    const auto isAmber = [&image, amber] (int x, int y)
    {
        const auto c = image.getPixelAt (x, y);
        return c.getAlpha() > 128 && near (c.withAlpha (1.0f), amber);
    };

    EXPECT_TRUE (isAmber (4, 21));                      // the bracket's top arm at y 21.5
    EXPECT_TRUE (isAmber (4, 64));                      // its bottom arm at y 64.5
    EXPECT_TRUE (isAmber (9, 27));                      // the spine above the gap
    EXPECT_TRUE (isAmber (8, 49));                      // the triangle's base at y 49
    EXPECT_EQ (image.getPixelAt (9, 51).getAlpha(), 0); // the gap between the base and the spine
    EXPECT_EQ (image.getPixelAt (4, 30).getAlpha(), 0); // inside the bracket, beside the triangle

    // "CAUTION" in red, only in the strip along the right edge, centred on the height.
    int redTop = 86, redBottom = 0;
    for (int y = 0; y < 86; ++y)
        for (int x = 0; x < 32; ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() > 128 && c.getRed() > 200 && c.getGreen() < 120)
            {
                EXPECT_GE (x, 18);
                redTop = std::min (redTop, y);
                redBottom = std::max (redBottom, y);
            }

    EXPECT_LT (redTop, redBottom);
    EXPECT_NEAR ((redTop + redBottom) / 2.0, 43.0, 3.0);
}

TEST (PresetBox, PollsItsTextAndCountsOnlyReleasesInside)
{
    TarnwickPanel::PresetBox box;
    box.setSize (132, 28);
    int polls = 0, clicks = 0;
    box.textProvider = [&polls]
    {
        ++polls;
        return juce::String ("Room Clean");
    };
    box.onClick = [&clicks]
    { ++clicks; };

    EXPECT_TRUE (box.text.isEmpty());
    EXPECT_TRUE (runMessageLoopUntil ([&polls]
                                      { return polls >= 2; }));
    EXPECT_EQ (box.text, "Room Clean");

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto release = [&] (juce::Point<float> where)
    {
        const auto now = juce::Time::getCurrentTime();
        box.mouseUp ({ mouse, where, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &box, &box, now, { 10.0f, 10.0f }, now, 1, false });
    };

    release ({ 131.0f, 27.0f });
    release ({ 132.0f, 10.0f }); // x equal to the width is outside
    release ({ 10.0f, -1.0f });
    EXPECT_EQ (clicks, 1);
}

namespace
{
    using LookAndFeel = EditorFixture;

    int countNear (const juce::Image& image, juce::Colour colour)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += near (image.getPixelAt (x, y), colour, 6) ? 1 : 0;
        return count;
    }
} // namespace

TEST_F (LookAndFeel, OnlyTheThinKnobKeepsItsValueArcWhileDisabled)
{
    openEditor();
    auto& width = panel().knobs[6].slider;
    auto& scale = panel().knobs[0].slider;

    for (auto* slider : { &width, &scale })
    {
        slider->setValue (slider->getMaximum());
        EXPECT_GT (countNear (render (*slider), skinColour()), 100);
        slider->setEnabled (false);
    }

    EXPECT_GT (countNear (render (width), skinColour()), 100);
    EXPECT_EQ (countNear (render (scale), skinColour()), 0);
}

TEST_F (LookAndFeel, ASlidersValueBoxIsARoundedOutlinedBox)
{
    openEditor();
    auto* box = dynamic_cast<juce::Label*> (panel().knobs[1].slider.getChildComponent (0));
    ASSERT_NE (box, nullptr);

    const auto image = render (*box);
    const auto midY = image.getHeight() / 2;
    const auto inside = image.getPixelAt (4, midY);
    const auto edge = inside.overlaidWith (Palette::text.withAlpha (0.6f));

    EXPECT_TRUE (near (image.getPixelAt (0, midY), edge, 8));
    EXPECT_TRUE (near (image.getPixelAt (image.getWidth() - 1, midY), edge, 8));
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 40); // the corner is rounded off

    // An ordinary label is drawn in the base style, without a box.
    EXPECT_EQ (render (panel().filterLabel).getPixelAt (0, 11).getAlpha(), 0);
}
