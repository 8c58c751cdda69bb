/*
 * Builds the plug-in's control panel around the band view. The constructor creates every button,
 * knob and choice box and attaches them to the processor's parameters, and resized lays them out
 * in fixed rows from the panel's size. A 100 ms timer commits undo snapshots, refreshes the undo,
 * redo and lock states, shows the loudness caution, and follows skin changes made through the
 * shared skin index. The preset and options menus are rebuilt each time they open, and their
 * actions go through whilePanelLives because a menu or prompt can outlive the panel. The children
 * and the open menus draw with the panel's own lnf, so the destructor closes menus and prompts and
 * detaches lnf before the members are destroyed.
 */
#include "TarnwickPanel.h"

#include "Palette.h"
#include "processor/FactoryPresets.h"
#include "processor/Parameters.h"
#include "processor/TarnwickProcessor.h"

namespace
{
    // Pairs a parameter ID with the caption shown for its control. The arrays below are indexed in
    // step with knobs and toggleButtons.
    struct Binding
    {
        const char* parameterId;
        const char* caption;
    };

    // The order matters. The constructor binds knobs[i] to entry i, and resized puts the first six
    // into the row of rotary knobs. Entries 6 and 7 are the knobs that widthKnob and mixKnob name.
    const Binding knobBindings[]{
        { ParameterIds::scale, "Scale" },
        { ParameterIds::feedback, "Feedback" },
        { ParameterIds::smoothing, "Smooth" },
        { ParameterIds::morph, "Morph" },
        { ParameterIds::hp, "HP" },
        { ParameterIds::output, "Output" },
        { ParameterIds::width, "Width" },
        { ParameterIds::mix, "Mix" },
    };

    // Bound in this order to toggleButtons[0] to [3], which resized stacks from top to bottom in
    // one column.
    const Binding toggleBindings[]{
        { ParameterIds::warp, "Warp" },
        { ParameterIds::release, "Release" },
        { ParameterIds::tonal, "Tonal" },
        { ParameterIds::inKey, "In-key" },
    };

    // Indices into knobBindings and knobs. They must keep pointing at the Width and Mix entries
    // above.
    constexpr int widthKnob = 6;
    constexpr int mixKnob = 7;

    // Shared by the caution icon's tooltip and the caution label. The timer shows both only while
    // Release and Tonal are both on.
    const juce::String cautionText ("Release + Tonal is very loud: lower Output");

    /** Runs an action on the panel if it still exists: menus and prompts can outlive it. */
    std::function<void()> whilePanelLives (TarnwickPanel& panel, std::function<void (TarnwickPanel&)> action)
    {
        // The SafePointer becomes null once the panel is deleted, so an item chosen afterwards
        // does nothing. The action is moved into the returned function, so each function owns its
        // own copy.
        return [safe = juce::Component::SafePointer<TarnwickPanel> (&panel), action = std::move (action)]
        {
            if (safe != nullptr)
                action (*safe);
        };
    }
} // namespace

TarnwickPanel::TarnwickPanel (TarnwickProcessor& processorToUse)
    : processor (processorToUse)
    , bandView (processorToUse)
{
    // The skin colours are put into lnf before it becomes the look and feel, so the children are
    // first drawn in the current skin. This call also sets currentSkin, so the first timer tick
    // does not apply the skin again.
    applySkin();
    setLookAndFeel (&lnf);
    addAndMakeVisible (bandView);

    // Turns count buttons into one radio group. A click turns the clicked button on, JUCE turns
    // the others in groupId off, and onSelect receives the clicked button's index before the band
    // view repaints to show the new choice. The first button starts on without a notification, so
    // onSelect is not called for it here.
    const auto makeRadioRow = [this] (juce::TextButton* buttons, int count, int groupId, const juce::StringArray& texts, std::function<void (int)> onSelect)
    {
        for (int i = 0; i < count; ++i)
        {
            auto& button = buttons[i];
            button.setButtonText (texts[i]);
            button.setClickingTogglesState (true);
            button.setRadioGroupId (groupId);
            button.onClick = [this, i, onSelect]
            {
                onSelect (i);
                bandView.repaint();
            };
            addAndMakeVisible (button);
        }

        buttons[0].setToggleState (true, juce::dontSendNotification);
    };

    // Choosing Pan (index 1) also recolours the curve buttons, which light in the pan accent
    // instead of the skin colour.
    makeRadioRow (curveButtons, 2, 1, { "Delay", "Pan" }, [this] (int i)
                  {
                      bandView.curve = i;
                      setCurveButtonColours(); });
    makeRadioRow (modeButtons, 3, 2, { "Pencil", "Line", "Curve" }, [this] (int i)
                  { bandView.editMode = i; });
    makeRadioRow (slotButtons, 8, 3, { "1", "2", "3", "4", "5", "6", "7", "8" }, [this] (int i)
                  { bandView.slot = i; });

    // The box polls this text, so the name and its modified mark follow loads, saves and edits
    // wherever they happen.
    presetBox.textProvider = [this]
    { return presetText(); };
    presetBox.onClick = [this]
    { showPresets(); };
    addAndMakeVisible (presetBox);

    prevPresetIcon.setTooltip ("Previous preset");
    nextPresetIcon.setTooltip ("Next preset");
    prevPresetIcon.onClick = [this]
    { stepPreset (-1); };
    nextPresetIcon.onClick = [this]
    { stepPreset (1); };
    addAndMakeVisible (prevPresetIcon);
    addAndMakeVisible (nextPresetIcon);

    dice.setTooltip ("Randomize all parameters");
    dice.onClick = [this]
    {
        // A generator of its own, seeded once per thread, chooses only which of the faces 1 to 6
        // is drawn, since nextInt (6) yields 0 to 5.
        static thread_local juce::Random faceRandom = []
        {
            juce::Random random;
            random.setSeedRandomly();
            return random;
        }();

        dice.face = 1 + faceRandom.nextInt (6);
        // The processor changes the parameters. The repaint redraws the dice with its new face.
        processor.randomiseWithNewSeed();
        repaint();
    };
    addAndMakeVisible (dice);

    undoIcon.setTooltip ("Undo");
    redoIcon.setTooltip ("Redo");
    undoIcon.onClick = [this]
    {
        // Undo and redo can change the curves that the band view draws, so the band view repaints
        // here.
        processor.undo();
        bandView.repaint();
    };
    redoIcon.onClick = [this]
    {
        processor.redo();
        bandView.repaint();
    };
    addAndMakeVisible (undoIcon);
    addAndMakeVisible (redoIcon);

    optionsButton.onClick = [this]
    { showOptions(); };
    addAndMakeVisible (optionsButton);

    // Assumes eight knobs, each matching knobBindings entry by entry.
    for (int i = 0; i < 8; ++i)
    {
        auto& knob = knobs[i];
        // The slider builds its value box from its look and feel's colours when the text box style
        // is set, and a new child is not told of its parent's look and feel: it must be added first.
        addAndMakeVisible (knob.slider);
        addAndMakeVisible (knob.label);
        knob.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 16);
        knob.label.setText (knobBindings[i].caption, juce::dontSendNotification);
        knob.label.setJustificationType (juce::Justification::centred);
        // The attachment takes the slider's range and value from the parameter and keeps the two
        // in step in both directions.
        knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters, knobBindings[i].parameterId, knob.slider);
    }

    // Mix becomes a vertical bar in its own column. Width stays rotary but carries the "thin"
    // property that Lnf draws as a thin arc.
    knobs[mixKnob].slider.setSliderStyle (juce::Slider::LinearVertical);
    knobs[widthKnob].slider.getProperties().set ("thin", true);

    lockIcon.setClickingTogglesState (true);
    lockIcon.setTooltip ("Lock Mix: the dice leaves it alone");
    // The lock is processor state, not a parameter. A click stores it in mixLocked, and the timer
    // reads it back so that a change made elsewhere shows here too.
    lockIcon.setToggleState (processor.mixLocked.load(), juce::dontSendNotification);
    lockIcon.onClick = [this]
    { processor.mixLocked.store (lockIcon.getToggleState()); };
    addAndMakeVisible (lockIcon);

    pingPongButton.setClickingTogglesState (true);
    // Stereo and Ping-pong share one parameter, and only Ping-pong is attached to it. Each change
    // of Ping-pong's state sets Stereo to the opposite without a notification. A click on Stereo
    // turns Ping-pong off synchronously, so the attachment writes the parameter. Stereo does not
    // toggle itself, so clicking it while Ping-pong is already off changes nothing.
    pingPongAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.parameters, ParameterIds::pingPong, pingPongButton);
    pingPongButton.onStateChange = [this]
    { stereoButton.setToggleState (! pingPongButton.getToggleState(), juce::dontSendNotification); };
    stereoButton.onClick = [this]
    { pingPongButton.setToggleState (false, juce::sendNotificationSync); };
    // The attachment set Ping-pong's state before onStateChange was installed, so Stereo is
    // matched to it once here.
    stereoButton.setToggleState (! pingPongButton.getToggleState(), juce::dontSendNotification);
    addAndMakeVisible (stereoButton);
    addAndMakeVisible (pingPongButton);

    for (int i = 0; i < 4; ++i)
    {
        toggleButtons[i].setButtonText (toggleBindings[i].caption);
        toggleButtons[i].setClickingTogglesState (true);
        // Each toggle writes its parameter through its attachment and follows changes to the
        // parameter made elsewhere, such as by undo or a preset load.
        toggleAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.parameters, toggleBindings[i].parameterId, toggleButtons[i]);
        addAndMakeVisible (toggleButtons[i]);
    }

    // The items must exist before an attachment selects the parameter's current one.
    const auto bindChoice = [this] (juce::ComboBox& box, const juce::StringArray& items, const char* parameterId, std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>& attachment, juce::Label& label, const juce::String& caption)
    {
        // Item IDs start at 1 because a ComboBox uses ID 0 for no selection. The attachment
        // selects items by the parameter's choice index, so the order of the items must follow the
        // parameter's choices.
        box.addItemList (items, 1);
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.parameters, parameterId, box);
        label.setText (caption, juce::dontSendNotification);
        addAndMakeVisible (box);
        addAndMakeVisible (label);
    };

    bindChoice (filterBox, { "Soft", "Hard", "Lineal" }, ParameterIds::filter, filterAttachment, filterLabel, "FILTER");
    bindChoice (processingBox, { "Clean", "Saturate" }, ParameterIds::processing, processingAttachment, processingLabel, "PROCESSING");

    caution.setTooltip (cautionText);
    // Added hidden. The timer makes the caution visible only when the combination is on.
    addChildComponent (caution);

    cautionLabel.setText (cautionText, juce::dontSendNotification);
    cautionLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    cautionLabel.setJustificationType (juce::Justification::topLeft);
    cautionLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFFF5C5C));
    addChildComponent (cautionLabel);

    // Keys belong to the host unless the user is typing into a text field: a control that kept the
    // focus after a click would take the Return or the space bar meant for the host.
    for (auto* child : getChildren())
    {
        // This changes only the children that exist at this point.
        child->setWantsKeyboardFocus (false);
        child->setMouseClickGrabsKeyboardFocus (false);
    }

    // Also receives clicks on every descendant, so mouseDown can take the focus away from a text
    // field when the user clicks elsewhere in the panel.
    addMouseListener (this, true);

    // The panel keeps this design size. The editor fits it to the window by a scale transform and
    // never resizes it.
    setSize (960, 600);
    // One tick runs at once, so the undo, lock and caution states are right before the first paint
    // and not 100 ms late.
    timerCallback();
    startTimer (100);
}

TarnwickPanel::~TarnwickPanel()
{
    // An open menu draws with lnf, which must not be destroyed under it: menus close with the panel.
    // JUCE closes only all of this module's menus at once; the one the user has open is this one's.
    juce::PopupMenu::dismissAllActiveMenus();

    // The prompt acts on this panel's processor; once the panel has gone it has nothing to save into.
    delete savePrompt.getComponent();

    // No child may still refer to lnf while the members are destroyed.
    setLookAndFeel (nullptr);
}

//==============================================================================
void TarnwickPanel::paint (juce::Graphics& g)
{
    {
        // The band view repaints itself thirty times a second and covers its bounds with opaque colour
        // but for its rounded corners and the anti-aliased pixels of its edges: only beneath those is
        // the background needed.
        const juce::Graphics::ScopedSaveState beneathBandView (g);

        // A hidden band view paints nothing, so the background must then fill its area as well.
        if (bandView.isVisible())
        {
            // Only the area one pixel inside the bounds is opaque. Excluding that area less
            // cornerSize at the left and right, and again less cornerSize at the top and bottom,
            // leaves a cornerSize square at each corner in the clip. At width 960 the bounds 16,86
            // 928x300 give an opaque area of 17,87 926x298.
            const auto opaque = bandView.getBounds().reduced (1);
            g.excludeClipRegion (opaque.reduced (BandView::cornerSize, 0));
            g.excludeClipRegion (opaque.reduced (0, BandView::cornerSize));
        }

        g.fillAll (Palette::background);
    }

    juce::AttributedString title;
    // skinColour is read at every paint, so the title follows the skin whenever the panel
    // repaints.
    title.append ("Tarnwick", juce::Font (24.0f, juce::Font::bold), skinColour());
    title.append (" by Velmora X Morrow", juce::Font (15.0f, juce::Font::bold), skinColour());
    title.setJustification (juce::Justification::bottomLeft);
    title.draw (g, { 18.0f, 6.0f, 500.0f, 30.0f });

    // The separator sits at y 400, between the band view, which ends at 386, and the lower block,
    // which starts at 418. It runs from x 16 to the width less 16 and is drawn only when that
    // length is positive.
    if (getWidth() - 16 > 16)
    {
        g.setColour (Palette::line);
        g.drawHorizontalLine (400, 16.0f, (float) (getWidth() - 16));
    }
}

void TarnwickPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The top row holds only undo and redo, at its right end, and leaves the left for the title
    // drawn in paint.
    auto iconRow = juce::Rectangle<int> (16, 8, w - 32, 30);
    redoIcon.setBounds (iconRow.removeFromRight (30));
    iconRow.removeFromRight (4);
    undoIcon.setBounds (iconRow.removeFromRight (30));

    auto controlRow = juce::Rectangle<int> (16, 46, w - 32, 28);
    // Each button takes cellWidth from the left of the row, inset 2 px on each side, and gapAfter
    // is then skipped. At width 960 the row is 928 px wide from x 16. The curve buttons take 128 +
    // 16, the mode buttons 192 + 16 and the slots 240 + 10, which leaves 326 px starting at x 618.
    const auto placeRow = [&controlRow] (juce::TextButton* buttons, int count, int cellWidth, int gapAfter)
    {
        for (int i = 0; i < count; ++i)
            buttons[i].setBounds (controlRow.removeFromLeft (cellWidth).reduced (2, 0));

        controlRow.removeFromLeft (gapAfter);
    };
    placeRow (curveButtons, 2, 64, 16);
    placeRow (modeButtons, 3, 64, 16);
    placeRow (slotButtons, 8, 30, 10);
    // Of those 326 px, options (90), dice (32) and next (26) come off the right with two gaps of
    // 8, and prev (26) comes off the left. The preset box gets the remaining 136 px, inset 2 on
    // each side.
    optionsButton.setBounds (controlRow.removeFromRight (90));
    controlRow.removeFromRight (8);
    // The dice is 32 px square, taller than the 28 px row, so it overhangs the row by 2 px above
    // and below.
    dice.setBounds (controlRow.removeFromRight (32).withSizeKeepingCentre (32, 32));
    controlRow.removeFromRight (8);
    nextPresetIcon.setBounds (controlRow.removeFromRight (26));
    prevPresetIcon.setBounds (controlRow.removeFromLeft (26));
    presetBox.setBounds (controlRow.reduced (2, 0));

    bandView.setBounds (16, 86, w - 32, 300);

    // The lower block starts below the separator and ends 8 px above the bottom. jmax keeps its
    // height from going negative on a short panel. At a height of 600 the block is 174 tall, so
    // rowHeight is 43.
    auto block = juce::Rectangle<int> (16, 418, w - 32, juce::jmax (h - 426, 0));
    const auto rowHeight = block.getHeight() / 4;

    // The left column stacks 10 + 22 + 26 + 14 + 22 + 26 + 8 + 40 = 168 px, which fits within the
    // block's 174 px at the design height.
    auto left = block.removeFromLeft (130);
    left.removeFromTop (10);
    filterLabel.setBounds (left.removeFromTop (22));
    filterBox.setBounds (left.removeFromTop (26));
    left.removeFromTop (14);
    processingLabel.setBounds (left.removeFromTop (22));
    processingBox.setBounds (left.removeFromTop (26));
    left.removeFromTop (8);
    cautionLabel.setBounds (left.removeFromTop (40));

    auto mixColumn = block.removeFromRight (80);
    auto mixStrip = mixColumn.removeFromTop (20);
    lockIcon.setBounds (mixStrip.removeFromLeft (20));
    knobs[mixKnob].label.setBounds (mixStrip.withTrimmedRight (20));
    knobs[mixKnob].slider.setBounds (mixColumn);

    auto toggleColumn = block.removeFromRight (132).reduced (6, 0);
    // The caution icon spans the second and third rows, beside Release and Tonal. Its 32 px come
    // off the column before the toggles take their rows, which leaves the toggles 132 - 12 - 32 =
    // 88 px wide.
    caution.setBounds (toggleColumn.removeFromRight (32).withY (418 + rowHeight).withHeight (2 * rowHeight));

    for (auto& button : toggleButtons)
        button.setBounds (toggleColumn.removeFromTop (rowHeight).reduced (0, 3));

    // Stereo and Ping-pong take the first two rows. The Width label and slider fill the rest of
    // the column.
    auto stereoColumn = block.removeFromRight (100).reduced (6, 0);
    stereoButton.setBounds (stereoColumn.removeFromTop (rowHeight).reduced (0, 3));
    pingPongButton.setBounds (stereoColumn.removeFromTop (rowHeight).reduced (0, 3));
    knobs[widthKnob].label.setBounds (stereoColumn.removeFromTop (18));
    knobs[widthKnob].slider.setBounds (stereoColumn);

    // Whatever width remains is split into six equal cells for knobs 0 to 5. At width 960 that is
    // 928 - 130 - 80 - 132 - 100 = 486 px, so cellWidth is 81.
    const auto cellWidth = block.getWidth() / 6;

    for (int i = 0; i < 6; ++i)
    {
        // Each cell is cellWidth + 34 px tall and centred on the block. At 81 px it is 115 px
        // tall: 20 for the label and a 73 x 95 slider with its value box.
        auto cell = block.removeFromLeft (cellWidth).withSizeKeepingCentre (cellWidth, cellWidth + 34);
        knobs[i].label.setBounds (cell.removeFromTop (20));
        knobs[i].slider.setBounds (cell.reduced (4, 0));
    }
}

void TarnwickPanel::mouseDown (const juce::MouseEvent& e)
{
    auto* focused = getCurrentlyFocusedComponent();

    // A descendant that holds the focus (a value box or text field being typed into) gives the
    // focus up when the click lands outside it, so that keys go back to the host. A click on the
    // focused component or inside it keeps the focus.
    if (focused != nullptr && isParentOf (focused) && focused != e.eventComponent && ! focused->isParentOf (e.eventComponent))
        focused->giveAwayKeyboardFocus();
}

//==============================================================================
void TarnwickPanel::timerCallback()
{
    // While any button is held a gesture is still going on; it becomes one undo step once released.
    processor.commitSnapshot (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown());

    // The stacks are read directly on every tick, so the icons follow changes to the history made
    // from anywhere.
    undoIcon.setEnabled (! processor.undoStack.empty());
    redoIcon.setEnabled (! processor.redoStack.empty());
    lockIcon.setToggleState (processor.mixLocked.load(), juce::dontSendNotification);

    const auto& parameters = processor.parameters;
    // The raw values of the two toggle parameters, where a value above 0.5 counts as on.
    const auto loud = *parameters.getRawParameterValue (ParameterIds::tonal) > 0.5f && *parameters.getRawParameterValue (ParameterIds::release) > 0.5f;
    caution.setVisible (loud);
    cautionLabel.setVisible (loud);

    // setSkin called from any editor changes the shared index, and each panel picks up the change
    // within 100 ms.
    if (skinIndex().load() != currentSkin)
        applySkin();
}

void TarnwickPanel::applySkin()
{
    // Recorded before the colours are applied, so the timer compares against the skin that is
    // actually shown.
    currentSkin = skinIndex().load();
    const auto s = skinColour();

    // The children and the menus take their colours from lnf unless a component sets its own, so
    // filling lnf reskins all of them at once.
    const std::pair<int, juce::Colour> colours[]{
        { juce::TextButton::buttonColourId, Palette::surface },
        { juce::TextButton::buttonOnColourId, s },
        { juce::TextButton::textColourOffId, Palette::text },
        { juce::TextButton::textColourOnId, Palette::background },
        { juce::ComboBox::outlineColourId, Palette::line },
        { juce::ComboBox::backgroundColourId, Palette::surface },
        { juce::Slider::rotarySliderFillColourId, s },
        { juce::Slider::rotarySliderOutlineColourId, Palette::line },
        { juce::Slider::thumbColourId, Palette::text },
        { juce::Slider::trackColourId, s },
        { juce::Slider::backgroundColourId, Palette::line },
        { juce::Slider::textBoxOutlineColourId, Palette::text.withAlpha (0.6f) },
        { juce::Slider::textBoxTextColourId, Palette::text },
        { juce::Label::textColourId, Palette::text },
        { juce::PopupMenu::backgroundColourId, Palette::surface },
        // The item under the pointer, and a list's current one, as a button that is on.
        { juce::PopupMenu::highlightedBackgroundColourId, s },
        { juce::PopupMenu::highlightedTextColourId, Palette::background },
    };

    for (const auto& [id, colour] : colours)
        lnf.setColour (id, colour);

    // The curve buttons set their own on colour, which takes precedence over lnf's, so they are
    // recoloured separately.
    setCurveButtonColours();
    // Tells the panel and each child that the look and feel has changed, so they refresh with the
    // new colours.
    sendLookAndFeelChange();
}

void TarnwickPanel::setCurveButtonColours()
{
    // Index 1 is Pan in the radio row Delay, Pan.
    const auto on = bandView.curve == 1 ? Palette::panAccent : skinColour();

    for (auto& button : curveButtons)
        button.setColour (juce::TextButton::buttonOnColourId, on);
}

//==============================================================================
std::vector<TarnwickPanel::PresetEntry> TarnwickPanel::presetEntries()
{
    // The factory presets come first, in their own order, followed by the user files. The menus
    // and stepPreset's wrap-around both follow this order. Each load captures this and is valid
    // only while the panel exists.
    std::vector<PresetEntry> entries;
    const auto& factoryNames = factoryPresetNames();

    for (int i = 0; i < factoryNames.size(); ++i)
    {
        entries.push_back ({ factoryNames[i], true, [this, i]
                             {
                                 processor.loadFactoryPreset (i);
                                 bandView.repaint();
                             } });
    }

    // The wildcard ignores letter case on every system, so it is matched here rather than by the
    // directory scan, which follows the file system's rule.
    auto files = TarnwickProcessor::presetFolder().findChildFiles (juce::File::findFiles, false, "*");
    // The scan is not recursive and takes every file. The extension is then matched ignoring
    // letter case, so a .TKPRESET file is listed as well.
    files.removeIf ([] (const juce::File& file)
                    { return ! file.getFileName().matchesWildcard ("*.tkpreset", true); });
    // Sorted ignoring letter case by full path. All the files share one folder, so this amounts to
    // sorting by file name.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().toUpperCase().compare (b.getFullPathName().toUpperCase()) < 0; });

    for (const auto& file : files)
    {
        entries.push_back ({ file.getFileNameWithoutExtension(), false, [this, file]
                             {
                                 processor.loadPresetFile (file);
                                 bandView.repaint();
                             } });
    }

    return entries;
}

juce::PopupMenu TarnwickPanel::presetMenu()
{
    juce::PopupMenu factoryMenu, userMenu;
    bool anyUserPreset = false;

    // Built fresh each time the menu opens, so newly saved or deleted files show up.
    for (auto& entry : presetEntries())
    {
        // The entry's action holds the panel directly; the menu may outlive it.
        auto load = whilePanelLives (*this, [load = std::move (entry.load)] (TarnwickPanel&)
                                     { load(); });
        (entry.isFactory ? factoryMenu : userMenu).addItem (entry.name, true, false, std::move (load));
        anyUserPreset = anyUserPreset || ! entry.isFactory;
    }

    // A disabled placeholder keeps the User submenu from showing no presets at all.
    if (! anyUserPreset)
        userMenu.addItem ("(no presets yet)", false, false, nullptr);

    userMenu.addSeparator();
    userMenu.addItem ("Save preset...", true, false, whilePanelLives (*this, [] (TarnwickPanel& p)
                                                                      { p.askPresetName(); }));
    userMenu.addItem ("Show folder", true, false, whilePanelLives (*this, [] (TarnwickPanel& p)
                                                                   {
                                                                      const auto folder = TarnwickProcessor::presetFolder();
                                                                      // Created first, so that the folder exists to be
                                                                      // shown even before any preset has been saved.
                                                                      folder.createDirectory();
                                                                      p.revealFolder (folder); }));

    juce::PopupMenu menu;
    menu.addSubMenu ("Factory presets", factoryMenu);
    menu.addSubMenu ("User", userMenu);
    return menu;
}

void TarnwickPanel::showPresets()
{
    auto menu = presetMenu();
    // Menus draw with lnf, which is why the destructor dismisses every open menu before lnf is
    // destroyed.
    menu.setLookAndFeel (&lnf);
    // Returns at once. The chosen item's function runs later, when the panel may already be gone.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetBox));
}

void TarnwickPanel::stepPreset (int delta)
{
    const auto entries = presetEntries();
    const auto count = (int) entries.size();

    // With no entries at all there is nothing to step to.
    if (count == 0)
        return;

    // Matched by name. With duplicate names, such as a user file named like a factory preset, the
    // first entry wins.
    const auto current = processor.getPresetName();
    const auto found = std::find_if (entries.begin(), entries.end(), [&current] (const PresetEntry& e)
                                     { return e.name == current; });

    // When no entry matches, next goes to the first entry and previous to the last. Otherwise the
    // index wraps around, and adding count keeps it non-negative for a delta of -1. With 5
    // entries, index 4 and delta 1 gives (5 + 4 + 1) % 5 = 0, and index 0 with delta -1 gives (5 +
    // 0 - 1) % 5 = 4.
    const auto index = found == entries.end() ? (delta > 0 ? 0 : count - 1)
                                              : (count + (int) std::distance (entries.begin(), found) + delta) % count;
    entries[(size_t) index].load();
}

void TarnwickPanel::askPresetName()
{
    auto* prompt = new juce::AlertWindow ("Save preset", {}, juce::MessageBoxIconType::NoIcon, this);
    // Prefilled with the current preset name as a starting point.
    prompt->addTextEditor ("name", processor.getPresetName(), "Name");
    prompt->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    prompt->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The buttons answer their keys from the name field, which alone takes the focus, with its text
    // selected, so that a typed name replaces the old one.
    for (auto* child : prompt->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->setWantsKeyboardFocus (false);

    // Kept so that the destructor can delete the prompt if the panel goes first.
    savePrompt = prompt;

    // JUCE deletes the prompt after this callback has run, unless the panel deleted it first.
    prompt->enterModalState (true, juce::ModalCallbackFunction::create ([safe = SafePointer<TarnwickPanel> (this), prompt] (int result)
                                                                        {
                                                                            // Result 1 comes from Save or Return, and 0 from
                                                                            // Cancel or Escape.
                                                                            if (safe == nullptr || result != 1)
                                                                                return;

                                                                            const auto name = prompt->getTextEditorContents ("name").trim();

                                                                            // A name that is blank after trimming saves nothing
                                                                            // and shows no error.
                                                                            if (name.isEmpty())
                                                                                return;

                                                                            // savePreset reports failure with false, and only
                                                                            // then does the warning appear.
                                                                            if (! safe->processor.savePreset (name))
                                                                                safe->showSaveFailure(); }),
                             true);
}

void TarnwickPanel::showSaveFailure()
{
    // The box that showMessageBoxAsync would show, made here so that it closes with the panel too.
    auto* box = juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow ("Save preset", "Could not write to " + TarnwickProcessor::presetFolder().getFullPathName(), "OK", {}, {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr);
    // Replaces the prompt in savePrompt, so the destructor now deletes the warning box instead.
    savePrompt = box;
    // The third argument makes JUCE delete the box once it is dismissed.
    box->enterModalState (true, nullptr, true);
}

juce::String TarnwickPanel::presetText()
{
    // A preset named Warm that has been edited since it was loaded shows as "Warm *".
    return processor.getPresetName() + (processor.isModified() ? " *" : "");
}

//==============================================================================
juce::PopupMenu TarnwickPanel::optionsMenu()
{
    juce::PopupMenu skinMenu;

    for (int i = 0; i < skinNames.size(); ++i)
    {
        // The current skin is ticked. The tick is read when the menu is built and does not change
        // while the menu stays open.
        skinMenu.addItem (skinNames[i], true, i == skinIndex().load(), whilePanelLives (*this, [i] (TarnwickPanel& p)
                                                                                        {
                                                                                             // setSkin shares the index with every editor and
                                                                                             // stores it. applySkin shows the new skin here at
                                                                                             // once instead of waiting for the timer.
                                                                                             setSkin (i);
                                                                                             p.applySkin(); }));
    }

    juce::PopupMenu menu;
    menu.addItem ("Random curve", true, false, whilePanelLives (*this, [] (TarnwickPanel& p)
                                                                { p.bandView.randomiseCurve(); }));
    menu.addItem ("Reset", true, false, whilePanelLives (*this, [] (TarnwickPanel& p)
                                                         { p.bandView.resetCurve(); }));
    menu.addItem ("Interpolate 1 to 8", true, false, whilePanelLives (*this, [] (TarnwickPanel& p)
                                                                      { p.bandView.interpolateSlots(); }));
    menu.addSeparator();
    // The tick reflects showHistory at the moment the menu opens. Choosing the item flips it.
    menu.addItem ("Wave visualization", true, bandView.showHistory, whilePanelLives (*this, [] (TarnwickPanel& p)
                                                                                     { p.bandView.showHistory = ! p.bandView.showHistory; }));
    menu.addSubMenu ("Skin", skinMenu);
    return menu;
}

void TarnwickPanel::showOptions()
{
    auto menu = optionsMenu();
    // The same lnf as the preset menu, so both menus are drawn in the current skin and are
    // dismissed by the destructor.
    menu.setLookAndFeel (&lnf);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton));
}
