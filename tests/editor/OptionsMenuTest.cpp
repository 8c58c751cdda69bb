/*
 * Checks the panel's options menu: its items and ticks, the curve operations it runs on the curve
 * and slot the panel shows, the wave-visualization toggle and the skin sub-menu. Each test opens
 * an editor and drives the menu with describe, findItem and choose, which run an item's action
 * directly. It then reads the result back from the processor, the band view or the look-and-feel.
 */
#include "PanelTestSupport.h"

#include "editor/Palette.h"

using namespace panel_test;

namespace
{
    struct OptionsMenu : public EditorFixture
    {
        OptionsMenu() { openEditor(); }
    };
} // namespace

TEST_F (OptionsMenu, ListsTheCurveOperationsHistoryAndSkinsWithTheirTicks)
{
    const auto menu = panel().optionsMenu();
    // The wave item is ticked because bandView.showHistory starts on, and the skin item ends in "
    // >" because describe marks any sub-menu that way.
    EXPECT_EQ (describe (menu), (std::vector<juce::String>{ "Random curve", "Reset", "Interpolate 1 to 8", "-", "Wave visualization [x]", "Skin >" }));

    std::vector<juce::String> skins;
    // Six skins are expected, and only the one getSkin returns is ticked; with skin 2 current,
    // only the third entry ends in " [x]".
    for (int i = 0; i < 6; ++i)
        skins.push_back (skinNames[i] + (i == getSkin() ? " [x]" : ""));
    EXPECT_EQ (describe (*findItem (menu, { "Skin" })->subMenu), skins);

    choose (menu, { "Wave visualization" });
    EXPECT_FALSE (panel().bandView.showHistory);
    // Index 4 is the wave item; a menu built after the toggle shows it without its tick.
    EXPECT_EQ (describe (panel().optionsMenu())[4], "Wave visualization");
    choose (panel().optionsMenu(), { "Wave visualization" });
    EXPECT_TRUE (panel().bandView.showHistory);
}

TEST_F (OptionsMenu, CurveOperationsActOnTheShownCurveAndSlot)
{
    auto& p = panel();
    // Shows curve 1 of slot 3, so the operations below must touch curveSlots[3][1] and leave curve
    // 0 of that slot alone.
    click (p.curveButtons[1]);
    click (p.slotButtons[3]);

    // Zeroes all 16 bands so that Reset has something to restore.
    for (int band = 0; band < 16; ++band)
        processor.curveSlots[3][1][band] = 0.0f;

    choose (p.optionsMenu(), { "Reset" });

    for (int band = 0; band < 16; ++band)
    {
        EXPECT_EQ (processor.curveSlots[3][1][band].load(), TarnwickProcessor::defaultCurveValue (1, band, 3)) << band;
        // Curve 0 of the same slot still holds its defaults, so Reset touched only the shown
        // curve.
        EXPECT_EQ (processor.curveSlots[3][0][band].load(), TarnwickProcessor::defaultCurveValue (0, band, 3)) << band;
    }

    choose (p.optionsMenu(), { "Random curve" });
    int changed = 0;
    for (int band = 0; band < 16; ++band)
        changed += processor.curveSlots[3][1][band].load() != TarnwickProcessor::defaultCurveValue (1, band, 3) ? 1 : 0;
    // A random value may match a default by chance, so only a majority of the 16 bands, at least
    // 9, must differ.
    EXPECT_GT (changed, 8);

    processor.curveSlots[0][1][0] = 0.0f;
    processor.curveSlots[7][1][0] = 1.0f;
    choose (p.optionsMenu(), { "Interpolate 1 to 8" });
    // Slots 0 and 7 are the ends; slot 3 lies 3 of 7 steps along, so band 0 expects 0 + (1 - 0) *
    // 3 / 7, about 0.4286.
    EXPECT_NEAR (processor.curveSlots[3][1][0].load(), 3.0f / 7.0f, 0.001f);
    EXPECT_EQ (processor.curveSlots[3][0][0].load(), TarnwickProcessor::defaultCurveValue (0, 0, 3));
}

TEST_F (OptionsMenu, ChoosingTheCurrentSkinAgainStoresAndAppliesIt)
{
    const auto current = getSkin();
    // Deleting the file first shows that choosing the skin already in use still writes it.
    skinFile().deleteFile();

    choose (panel().optionsMenu(), { "Skin", skinNames[current] });
    EXPECT_EQ (getSkin(), current);
    EXPECT_EQ (readSkinFile (skinFile()), current);
    EXPECT_TRUE (skinFile().existsAsFile());
    // The look-and-feel's on colour matching the skin shows the skin was applied as well as
    // stored.
    EXPECT_EQ (panel().lnf.findColour (juce::TextButton::buttonOnColourId), skinColour());
}
