#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "BandView.h"
#include "Caution.h"
#include "Dice.h"
#include "Icon.h"
#include "Lnf.h"
#include "PresetBox.h"
#include "ShowFolder.h"

#include <functional>
#include <memory>
#include <vector>

class TarnwickProcessor;

/** The whole user interface, laid out once in a 960 x 600 design space that the editor scales.

    It never listens to the processor: a 100 ms timer keeps it in step and turns each finished
    gesture into one undo step.
*/
class TarnwickPanel : public juce::Component,
                      public juce::Timer
{
public:
    using Lnf = panel::Lnf;
    using Icon = panel::Icon;
    using Dice = panel::Dice;
    using Caution = panel::Caution;
    using PresetBox = panel::PresetBox;

    /** One slider-bound parameter: its knob, its caption and its binding. */
    struct Knob
    {
        juce::Slider slider{ juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow };
        juce::Label label;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    /** One preset of the browser's list: a factory preset or a user file. */
    struct PresetEntry
    {
        juce::String name;
        bool isFactory = false;
        std::function<void()> load;
    };

    explicit TarnwickPanel (TarnwickProcessor& processorToUse);
    ~TarnwickPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /** Receives the presses of every child too: a press beside the text field being typed into
        ends the entry, since the controls take no focus from it.
    */
    void mouseDown (const juce::MouseEvent& e) override;

    /** Copies the palette and the current skin into the look and feel and the curve buttons. */
    void applySkin();

    /** The factory presets in their list order, then the preset folder's files sorted by path. */
    std::vector<PresetEntry> presetEntries();

    /** The two-level preset menu that the preset box opens. */
    juce::PopupMenu presetMenu();

    /** The Options button's menu. */
    juce::PopupMenu optionsMenu();

    /** The preset name, with " *" while the state differs from the last loaded or saved one. */
    juce::String presetText();

    /** Loads the preset delta steps away in the ring of factory and user presets. */
    void stepPreset (int delta);

    /** Opens the prompt that saves the current state as a user preset. */
    void askPresetName();

    //==============================================================================
    TarnwickProcessor& processor;
    Lnf lnf;
    BandView bandView;
    juce::TextButton curveButtons[2];
    juce::TextButton modeButtons[3];
    juce::TextButton slotButtons[8];
    juce::TextButton optionsButton{ "Options" };
    PresetBox presetBox;
    Dice dice;
    Icon undoIcon{ Icon::undo };
    Icon redoIcon{ Icon::redo };
    Icon lockIcon{ Icon::lock };
    Icon prevPresetIcon{ Icon::previousPreset };
    Icon nextPresetIcon{ Icon::nextPreset };
    Knob knobs[8];
    juce::TextButton stereoButton{ "Stereo" };
    juce::TextButton pingPongButton{ "Ping Pong" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> pingPongAttachment;
    juce::TextButton toggleButtons[4];
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> toggleAttachments[4];
    juce::ComboBox filterBox;
    juce::ComboBox processingBox;
    juce::Label filterLabel;
    juce::Label processingLabel;
    Caution caution;
    juce::TooltipWindow tooltipWindow{ this, 600 };
    juce::Label cautionLabel;
    int currentSkin = -1;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> filterAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> processingAttachment;

    /** The open save prompt or its failure box, if any: it closes with the panel. */
    juce::Component::SafePointer<juce::AlertWindow> savePrompt;

    /** Opens a folder in the system's file manager; tests replace it. */
    std::function<void (const juce::File&)> revealFolder = showFolder;

private:
    void showPresets();
    void showOptions();
    void setCurveButtonColours();
    void showSaveFailure();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnwickPanel)
};
