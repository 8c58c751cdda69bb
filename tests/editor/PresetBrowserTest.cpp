/*
 * Tests the editor's preset browsing against a processor whose application data lives in a
 * temporary folder. It covers the sorted list of factory then user presets, the arrows that step
 * through one ring of both kinds, the preset menu with its Save and Show folder items, the name
 * box with its change mark, the save prompt and the box shown when a save fails. Each test builds
 * a PresetBrowser, writes user presets through a second processor, then drives the panel with
 * clicks, menu choices and prompt answers. It checks the processor's preset name, the files on
 * disk and the folders handed to revealFolder.
 */
#include "PanelTestSupport.h"

#include "editor/Palette.h"
#include "processor/FactoryPresets.h"

#include <sys/wait.h>

using namespace panel_test;

namespace
{
    /** An editor over a temporary application-data folder, whose preset folder starts empty. */
    struct PresetBrowser : public EditorFixture
    {
        PresetBrowser()
        {
            openEditor();
            // Records each folder that Show folder asks to reveal instead of opening it, so tests
            // can compare it with presetFolder().
            panel().revealFolder = [this] (const juce::File& folder)
            { revealed.push_back (folder); };
        }

        /** Writes a user preset as the processor saves one, leaving the open editor's state alone. */
        static void writeUserPreset (const juce::String& name)
        {
            // A separate processor saves into the same static preset folder, so the editor's
            // processor keeps its name and modified state.
            TarnwickProcessor writer;
            ASSERT_TRUE (writer.savePreset (name));
        }

        juce::File presetFolder() const { return TarnwickProcessor::presetFolder(); }

        std::vector<juce::String> entryNames()
        {
            std::vector<juce::String> names;
            for (const auto& entry : panel().presetEntries())
                names.push_back (entry.name);
            return names;
        }

        /** The save prompt that is open now, or null. */
        static juce::AlertWindow* openPrompt()
        {
            // Running the message loop first lets a prompt launched asynchronously become modal
            // before it is looked up; any other modal component gives null.
            runMessageLoop (30);
            return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        }

        static void answer (juce::AlertWindow& prompt, const juce::String& name, int result)
        {
            // Result 1 stands for Save and 0 for Cancel, as the cases below use them; the loop
            // afterwards lets the prompt's callback act before the test checks.
            prompt.getTextEditor ("name")->setText (name);
            prompt.exitModalState (result);
            runMessageLoop (30);
        }

        // Members are built before the constructor body runs, so the editor opened there already
        // sees the temporary application data.
        ScopedApplicationData applicationData;
        std::vector<juce::File> revealed;
    };

    // Menu path into the User submenu, e.g. user ("Alpha") gives { "User", "Alpha" }.
    juce::StringArray user (const juce::String& item) { return { "User", item }; }
} // namespace

TEST_F (PresetBrowser, ListsFactoryPresetsThenUserFilesSortedByPathIgnoringCase)
{
    ASSERT_TRUE (presetFolder().createDirectory());

    // The extension matches regardless of case ("Loud.TKPRESET"), only the last extension is
    // dropped ("A.b"), and a bare ".tkpreset" keeps its whole name.
    for (auto name : { "Room 2.tkpreset", "Room.tkpreset", "Room2.tkpreset", "apple.tkpreset", "Banana.tkpreset", ".tkpreset", "A.b.tkpreset", "Loud.TKPRESET", "notes.txt" })
        ASSERT_TRUE (presetFolder().getChildFile (name).replaceWithText ("<PARAMS/>"));

    // A directory with the preset extension is skipped like "notes.txt", which leaves 8 of the 10
    // entries as user presets.
    ASSERT_TRUE (presetFolder().getChildFile ("Folder.tkpreset").createDirectory());

    const auto entries = panel().presetEntries();
    const auto& factory = factoryPresetNames();
    ASSERT_EQ (entries.size(), (size_t) factory.size() + 8);

    for (int i = 0; i < factory.size(); ++i)
    {
        EXPECT_EQ (entries[(size_t) i].name, factory[i]);
        EXPECT_TRUE (entries[(size_t) i].isFactory);
    }

    const auto names = entryNames();
    const std::vector<juce::String> userNames (names.begin() + factory.size(), names.end());
    // Sorting goes by file path, not by shown name: "Room 2.tkpreset" < "Room.tkpreset" <
    // "Room2.tkpreset" because ' ' < '.' < '2'.
    EXPECT_EQ (userNames, (std::vector<juce::String>{ ".tkpreset", "A.b", "apple", "Banana", "Loud", "Room 2", "Room", "Room2" }));
    EXPECT_FALSE (entries.back().isFactory);
}

TEST_F (PresetBrowser, ArrowsStepThroughOneRingOfFactoryAndUserPresets)
{
    const auto& factory = factoryPresetNames();
    auto& p = panel();

    // Without user presets the ring holds the factory presets alone.
    click (p.prevPresetIcon);
    // Loading through an arrow leaves the processor unmodified.
    EXPECT_EQ (processor.getPresetName(), factory[factory.size() - 1]);
    EXPECT_FALSE (processor.isModified());
    click (p.nextPresetIcon);
    EXPECT_EQ (processor.getPresetName(), factory[0]);

    writeUserPreset ("Alpha");
    writeUserPreset ("Zeta");
    // The ring is the factory presets followed by Alpha and Zeta, so Previous from factory[0]
    // wraps to Zeta, and two Nexts from Alpha pass Zeta and wrap to factory[0].
    click (p.prevPresetIcon);
    EXPECT_EQ (processor.getPresetName(), "Zeta");
    click (p.prevPresetIcon);
    EXPECT_EQ (processor.getPresetName(), "Alpha");
    click (p.nextPresetIcon);
    click (p.nextPresetIcon);
    EXPECT_EQ (processor.getPresetName(), factory[0]);

    // A name that no entry has, also by letter case alone: Next starts at the first, Previous at the last.
    processor.parameters.state.setProperty ("presetName", factory[3].toLowerCase(), nullptr);
    click (p.nextPresetIcon);
    EXPECT_EQ (processor.getPresetName(), factory[0]);
    // "Gone" matches no entry, so Previous starts at the ring's last entry, Zeta.
    processor.parameters.state.setProperty ("presetName", "Gone", nullptr);
    click (p.prevPresetIcon);
    EXPECT_EQ (processor.getPresetName(), "Zeta");
}

TEST_F (PresetBrowser, AUserPresetNamedLikeAFactoryOneStepsOnFromTheFactoryEntry)
{
    const auto& factory = factoryPresetNames();
    // The ring position is found by name, so the loaded user copy counts as factory[5], and Next
    // moves to factory[6], not to the user entry.
    writeUserPreset (factory[5]);

    choose (panel().presetMenu(), user (factory[5]));
    EXPECT_EQ (processor.getPresetName(), factory[5]);

    click (panel().nextPresetIcon);
    EXPECT_EQ (processor.getPresetName(), factory[6]);
}

TEST_F (PresetBrowser, MenuListsBothKindsAndOffersSaveAndShowFolder)
{
    const auto menu = panel().presetMenu();
    // An empty preset folder still gets a User submenu, holding a placeholder before Save and Show
    // folder.
    EXPECT_EQ (describe (menu), (std::vector<juce::String>{ "Factory presets >", "User >" }));
    EXPECT_EQ (describe (*findItem (menu, { "User" })->subMenu),
               (std::vector<juce::String>{ "(no presets yet) [off]", "-", "Save preset...", "Show folder" }));

    const auto factoryItems = describe (*findItem (menu, { "Factory presets" })->subMenu);
    EXPECT_EQ (factoryItems, std::vector<juce::String> (factoryPresetNames().begin(), factoryPresetNames().end()));

    choose (menu, user ("Show folder"));
    ASSERT_EQ (revealed.size(), 1u);
    EXPECT_EQ (revealed[0], presetFolder());
    // Show folder reveals the preset folder itself, which is a directory afterwards.
    EXPECT_TRUE (presetFolder().isDirectory());

    writeUserPreset ("Zeta");
    writeUserPreset ("Alpha");
    // The User submenu is sorted, whatever order the files were written in.
    EXPECT_EQ (describe (*findItem (panel().presetMenu(), { "User" })->subMenu),
               (std::vector<juce::String>{ "Alpha", "Zeta", "-", "Save preset...", "Show folder" }));
}

TEST_F (PresetBrowser, ShowFolderLeavesNoProcessBehind)
{
    // The opener is looked up on the PATH, which here holds none at first, then one that records
    // its arguments.
    const auto bin = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("opener", "");
    ASSERT_TRUE (bin.createDirectory());
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    // The PATH now holds only an empty folder, so no opener can be found.
    setenv ("PATH", bin.getFullPathName().toRawUTF8(), 1);

    // True unless an exited child was still waiting to be reaped: waitpid then reaps it and
    // returns its pid, while it returns 0 for children still running and -1 for none.
    const auto noChildLeft = []
    { return waitpid (-1, nullptr, WNOHANG) <= 0; };

    panel().revealFolder = showFolder;
    choose (panel().presetMenu(), user ("Show folder"));
    // Gives the failed launch time to finish before the check.
    runMessageLoop (300);
    EXPECT_TRUE (noChildLeft());

    const auto opener = bin.getChildFile ("xdg-open");
    const auto record = bin.getChildFile ("arguments");
    // Written whole, then renamed, so that the test never reads half of it.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.tmp\" && /bin/mv \"$0.tmp\" \"" + record.getFullPathName() + "\"\n", false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    // Characters that a shell would take apart, had the path gone through one.
    const auto folder = bin.getChildFile ("it's \"a\" $HOME; `x` *");
    ASSERT_TRUE (folder.createDirectory());
    showFolder (folder);

    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return record.existsAsFile(); }));
    // "1" and the unchanged path show the folder arrived as exactly one argument.
    EXPECT_EQ (record.loadFileAsString(), "1\n" + folder.getFullPathName() + "\n");
    runMessageLoop (100);
    EXPECT_TRUE (noChildLeft());

    // Restores the PATH saved at the start and removes the opener folder.
    setenv ("PATH", path.toRawUTF8(), 1);
    bin.deleteRecursively();
}

TEST_F (PresetBrowser, TheBoxShowsTheLoadedNameAndMarksAChange)
{
    writeUserPreset ("Alpha");
    // Before anything is loaded the box shows "Init".
    EXPECT_EQ (panel().presetText(), "Init");

    choose (panel().presetMenu(), user ("Alpha"));
    EXPECT_EQ (panel().presetText(), "Alpha");
    // presetText() answers at once, but the box's own text is polled, so the loop waits for it to
    // catch up.
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return panel().presetBox.text == "Alpha"; }));

    AudioTest::setParameter (processor, "feedback", 80.0f);
    // A parameter change marks the loaded preset as changed with " *".
    EXPECT_EQ (panel().presetText(), "Alpha *");
}

TEST_F (PresetBrowser, SavePromptTrimsTheNameAndSavesOnlyOnSave)
{
    AudioTest::setParameter (processor, "feedback", 80.0f);

    struct Case
    {
        const char* typed;
        int result;
        const char* savedAs; // nullptr: nothing saved
    };

    // A padded name is saved trimmed, result 0 cancels, and a blank or empty name saves nothing
    // even when answered with Save.
    for (const auto& c : { Case{ "  My Echo  ", 1, "My Echo" },
                           Case{ "Other", 0, nullptr },
                           Case{ "   ", 1, nullptr },
                           Case{ "", 1, nullptr } })
    {
        const auto before = processor.getPresetName();
        panel().askPresetName();
        auto* prompt = openPrompt();
        ASSERT_NE (prompt, nullptr);
        EXPECT_EQ (prompt->getTextEditorContents ("name"), before); // the name alone, never " *"

        answer (*prompt, c.typed, c.result);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << c.typed;

        if (c.savedAs != nullptr)
        {
            EXPECT_TRUE (presetFolder().getChildFile (juce::String (c.savedAs) + ".tkpreset").existsAsFile());
            EXPECT_EQ (panel().presetText(), c.savedAs);
        }
        else
        {
            EXPECT_EQ (processor.getPresetName(), before) << c.typed;
        }
    }

    // Across all four cases only "My Echo.tkpreset" was written.
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFiles, false).size(), 1);
}

TEST_F (PresetBrowser, AFailedSaveSaysWhichFolderCouldNotBeWritten)
{
    // A plain file where the preset folder should be.
    ASSERT_TRUE (presetFolder().getParentDirectory().createDirectory());
    // The save cannot create its folder through this file, so it fails.
    ASSERT_TRUE (presetFolder().replaceWithText ("in the way"));

    panel().askPresetName();
    auto* prompt = openPrompt();
    ASSERT_NE (prompt, nullptr);
    // Both keep JUCE's own look: the panel's colours are for its own controls and menus.
    EXPECT_EQ (&prompt->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    answer (*prompt, "Lost", 1);

    // The SafePointer turns null when the box is deleted, which is checked after the editor
    // closes.
    juce::Component::SafePointer<juce::AlertWindow> box (dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Save preset");
    EXPECT_EQ (&box->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_EQ (box->getDescription(), "Save preset. Could not write to " + presetFolder().getFullPathName());
    // The processor takes the typed name but stays marked as changed, since nothing was written.
    EXPECT_EQ (panel().presetText(), "Lost *");

    // Like the prompt, the box closes with the panel.
    closeEditor();
    EXPECT_EQ (box, nullptr);
}

TEST_F (PresetBrowser, ThePromptClosesWithThePanelAndAMenuThatOutlivesItDoesNothing)
{
    writeUserPreset ("Alpha");
    const auto presetMenu = panel().presetMenu();
    // Both menus are kept past the editor's closing, to be chosen from afterwards.
    const auto optionsMenu = panel().optionsMenu();

    // Open the real menu from the preset box, and the prompt, then close the editor under them.
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    auto& box = panel().presetBox;
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    press (&box);
    // A release inside the box opens the real popup menu, which adds a desktop window.
    box.mouseUp ({ mouse, { 5.0f, 5.0f }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &box, &box, now, { 5.0f, 5.0f }, now, 1, false });
    runMessageLoop (50);
    EXPECT_GT (juce::Desktop::getInstance().getNumComponents(), windowsBefore);

    panel().askPresetName();
    juce::Component::SafePointer<juce::AlertWindow> prompt (openPrompt());
    ASSERT_NE (prompt, nullptr);

    // The prompt closes with the panel: it could save into nothing.
    closeEditor();
    EXPECT_EQ (prompt, nullptr);
    runMessageLoop (50);

    const auto skin = getSkin();
    choose (presetMenu, user ("Alpha"));
    choose (presetMenu, user ("Show folder"));
    // Picks the next of the 6 skins, wrapping, e.g. skin 5 gives 0, so the choice always differs
    // from the current skin.
    choose (optionsMenu, { "Skin", skinNames[(skin + 1) % 6] });
    choose (optionsMenu, { "Wave visualization" });
    choose (optionsMenu, { "Random curve" });

    // None of the stale menu items acted: the preset is still "Init", nothing was revealed and the
    // skin is unchanged.
    EXPECT_EQ (processor.getPresetName(), "Init");
    EXPECT_TRUE (revealed.empty());
    EXPECT_EQ (getSkin(), skin);

    // Closes the real menu opened from the box so it does not outlive the test.
    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoop (50);
}
