#include "PanelTestSupport.h"

#include "editor/Palette.h"

#include <map>

using namespace panel_test;

namespace
{
    /** The colour that most pixels of an area of an image have. */
    juce::Colour mostCommonColour (const juce::Image& image, juce::Rectangle<int> area)
    {
        std::map<juce::uint32, int> counts;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                ++counts[image.getPixelAt (x, y).getARGB()];

        const auto most = std::max_element (counts.begin(), counts.end(), [] (const auto& a, const auto& b)
                                            { return a.second < b.second; });
        return juce::Colour (most->first);
    }

    /** The colour that most pixels of a component have: a menu's background. */
    juce::Colour backgroundOf (juce::Component& component)
    {
        const auto image = render (component, 2.0f);
        return mostCommonColour (image, image.getBounds());
    }

    struct MenuColours : public EditorFixture
    {
        MenuColours() { openEditor(); }

        ~MenuColours() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            runMessageLoop (20);
        }

        /** Opens a menu as the user does and, when a key selects an item with a sub-menu, that sub-menu
            by the right arrow key.
        */
        void expectPanelColours (const char* name, const std::function<void()>& open, int keyToSubMenu = 0)
        {
            SCOPED_TRACE (name);

            // The menu closed before leaves the modal stack through the message loop: until it has,
            // it would be taken for the one this opens.
            ASSERT_TRUE (runMessageLoopUntil ([]
                                              { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
            open();

            auto* menu = openMenu();
            ASSERT_NE (menu, nullptr);
            EXPECT_EQ (backgroundOf (*menu), Palette::surface);

            if (keyToSubMenu != 0)
            {
                menu->keyPressed (juce::KeyPress (keyToSubMenu));
                menu->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
                auto* subMenu = openMenu();
                ASSERT_TRUE (subMenu != nullptr && subMenu != menu) << "no sub-menu opened";
                EXPECT_EQ (backgroundOf (*subMenu), Palette::surface);
                writeSnapshot (*subMenu, juce::String (name) + "-sub-menu.png");
            }

            writeSnapshot (*menu, juce::String (name) + "-menu.png");
            juce::PopupMenu::dismissAllActiveMenus();
            runMessageLoop (50);
        }

        static void writeSnapshot (juce::Component& menu, const juce::String& fileName)
        {
            if (const auto folder = juce::SystemStats::getEnvironmentVariable ("TARNWICK_SNAPSHOT_DIR", {}); folder.isNotEmpty())
            {
                juce::FileOutputStream out (juce::File (folder).getChildFile (fileName));
                out.setPosition (0);
                out.truncate();
                juce::PNGImageFormat().writeImageToStream (render (menu, 2.0f), out);
            }
        }
    };
} // namespace

TEST_F (MenuColours, EveryMenuOfThePanelIsDrawnInItsColours)
{
    auto& p = panel();
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();

    const auto clickAt = [&mouse] (juce::Component& component, juce::ModifierKeys mods, bool down)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> where (5.0f, 5.0f);
        const juce::MouseEvent event (mouse, where, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, where, now, 1, false);

        press (&component);

        if (down)
            component.mouseDown (event);
        else
            component.mouseUp (event);
    };

    // "Factory presets" comes first in the preset menu, "Skin" last in the Options menu.
    expectPanelColours (
        "preset",
        [&]
        { clickAt (p.presetBox, {}, false); },
        juce::KeyPress::downKey);
    expectPanelColours (
        "options",
        [&]
        { click (p.optionsButton); },
        juce::KeyPress::upKey);
    expectPanelColours ("band", [&]
                        { clickAt (p.bandView, juce::ModifierKeys::rightButtonModifier, true); });
    expectPanelColours ("filter", [&]
                        { press (&p.filterBox); p.filterBox.showPopup(); });
}

// The item under the pointer and a list's current item are marked as a button that is on: the skin's
// colour behind the panel's dark text.
TEST_F (MenuColours, TheHighlightedItemStandsOutInTheSkinsColour)
{
    auto& p = panel();
    const auto previousSkin = getSkin();

    struct Case
    {
        int skin;
        bool filterList; // else the Options menu
    };

    const Case cases[]{ { 0, false }, { 2, false }, { 5, false }, { 1, true } };

    for (const auto& c : cases)
    {
        const juce::String name (c.filterList ? "filter" : "options");
        SCOPED_TRACE (name + " in " + skinNames[c.skin]);
        setSkin (c.skin);
        p.applySkin();

        ASSERT_TRUE (runMessageLoopUntil ([]
                                          { return juce::Component::getCurrentlyModalComponent() == nullptr; }));

        if (c.filterList)
        {
            press (&p.filterBox);
            p.filterBox.showPopup();
        }
        else
        {
            click (p.optionsButton);
        }

        auto* menu = openMenu();
        ASSERT_NE (menu, nullptr);

        // A list highlights its current item as it opens; in a menu the down key picks the first.
        if (! c.filterList)
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

        const auto image = render (*menu, 2.0f);
        const auto highlight = skinColours[c.skin];
        juce::Rectangle<int> highlighted;
        int filled = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (near (image.getPixelAt (x, y), highlight, 0))
                {
                    highlighted = filled == 0 ? juce::Rectangle<int> (x, y, 1, 1) : highlighted.getUnion ({ x, y, 1, 1 });
                    ++filled;
                }

        // One item's row across the menu, filled but for its text.
        EXPECT_GT (highlighted.getWidth(), image.getWidth() * 9 / 10);
        EXPECT_GT (highlighted.getHeight(), 20);
        EXPECT_LT (highlighted.getHeight(), image.getHeight() / 2);
        EXPECT_GT (filled, highlighted.getWidth() * highlighted.getHeight() * 7 / 10);

        int text = 0;

        for (int y = highlighted.getY(); y < highlighted.getBottom(); ++y)
            for (int x = highlighted.getX(); x < highlighted.getRight(); ++x)
                text += near (image.getPixelAt (x, y), Palette::background) ? 1 : 0;

        EXPECT_GT (text, 50) << "no text in the panel's dark colour on the highlight";

        // As drawn: the highlighted row's fill against the rest of the menu.
        const auto row = mostCommonColour (image, highlighted);
        const auto background = mostCommonColour (image, image.getBounds());
        EXPECT_EQ (background, Palette::surface);
        EXPECT_GT (juce::jmax (std::abs (row.getRed() - background.getRed()), std::abs (row.getGreen() - background.getGreen()), std::abs (row.getBlue() - background.getBlue())), 120)
            << "the highlight is hard to tell from the menu's background";

        writeSnapshot (*menu, name + "-highlighted-" + skinNames[c.skin] + ".png");
        juce::PopupMenu::dismissAllActiveMenus();
        runMessageLoop (50);
    }

    setSkin (previousSkin);
    p.applySkin();
}

TEST_F (MenuColours, AnOpenMenuClosesWithThePanelWhoseLookAndFeelDrawsIt)
{
    click (panel().optionsButton);
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    menu->keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 2);

    closeEditor();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
