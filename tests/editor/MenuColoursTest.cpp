#include "PanelTestSupport.h"

#include "editor/Palette.h"

#include <map>

using namespace panel_test;

namespace
{
    /** The colour that most pixels of a component have: a menu's background. */
    juce::Colour backgroundOf (juce::Component& component)
    {
        const auto image = render (component, 2.0f);
        std::map<juce::uint32, int> counts;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ++counts[image.getPixelAt (x, y).getARGB()];

        const auto most = std::max_element (counts.begin(), counts.end(), [] (const auto& a, const auto& b)
                                            { return a.second < b.second; });
        return juce::Colour (most->first);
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
