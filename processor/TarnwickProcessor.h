#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <optional>
#include <vector>

#include "CurveModel.h"
#include "dsp/BandSplitter.h"
#include "dsp/BufferArena.h"
#include "dsp/EchoLine.h"
#include "dsp/WetHighPass.h"

/** The sixteen-band echo: parameters, curve model, audio path and the instance's state.

    Members that the editor reads and writes are public; the audio path is private. Those shared with the audio thread are
    atomic per element; nothing relies on two elements being updated together.
*/
class TarnwickProcessor : public juce::AudioProcessor
{
public:
    TarnwickProcessor();

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** The delay (curve 0) or pan (curve 1) value of a new instance's curve point. */
    static float defaultCurveValue (int curve, int band, int slot);

    //==============================================================================
    /** A deep copy of the parameter state with a fresh "CURVES" child appended. */
    juce::ValueTree getFullState();

    /** Installs the tree as the parameter state after taking its curves out; the tree is shared,
        so callers that keep theirs must pass a copy. A tree of the wrong type is ignored.
    */
    void applyState (juce::ValueTree tree);

    /** The state-tree attribute of a curve: "b0c0" .. "b7c0", "b0c2" .. "b7c2". */
    static juce::String curveKey (int slot, int curve);

    /** The space-separated tokens of an attribute's text. */
    static juce::StringArray splitTokens (const juce::var& value);

    //==============================================================================
    /** Records the current state as an undo step when it changed since the last commit. */
    void commitSnapshot (bool suppress);
    void restoreSnapshot (const juce::ValueTree& snapshot);
    void undo();
    void redo();

    /** The current state becomes the reference of the modified marker. */
    void markClean();
    bool isModified();

    //==============================================================================
    /** The user preset folder (not created). */
    static juce::File presetFolder();
    juce::String getPresetName() const;
    bool savePreset (const juce::String& name);
    void loadPresetFile (const juce::File& file);
    void applyPreset (const juce::XmlElement& preset, const juce::String& name);
    void loadFactoryPreset (int index);

    //==============================================================================
    void randomise (juce::Random& random, float curveStep, bool keepMix);
    void randomiseWithNewSeed();

    //==============================================================================
    std::atomic<bool> mixLocked{ false };
    int editorWidth = 0;

private:
    // JUCE's parameter state starts its flush timer before it has made its parameters and their
    // trees, and the timer walks them, unlocked, on the message thread. A Linux host with no run loop
    // creates the plug-in on a thread of its own, beside JUCE's message thread: the message thread
    // waits until the state is whole. On the message thread itself this holds nothing.
    std::optional<juce::MessageManagerLock> messageThreadHeldOff{ std::in_place };

public:
    juce::AudioProcessorValueTreeState parameters;

    std::atomic<float> curveSlots[CurveModel::numSlots][CurveModel::numCurves][CurveModel::numBands];
    std::atomic<int> bandState[CurveModel::numBands];
    std::atomic<float> levelHistory[CurveModel::levelHistorySize];
    std::atomic<int> levelHistoryIndex{ 0 };

    std::vector<juce::ValueTree> undoStack;
    std::vector<juce::ValueTree> redoStack;
    juce::ValueTree currentSnapshot;
    juce::ValueTree referenceSnapshot;

private:
    //==============================================================================
    // The audio path: touched only by prepareToPlay and processBlock, so that no code outside
    // them (the editor's least of all) can reach the audio thread's data. Tests see it through
    // AudioPathAccess (tests/AudioTestHelpers.h).
    friend struct AudioPathAccess;

    // Holds the buffers of all the lines below, so it is made before them and outlives them.
    BufferArena lineMemory;
    EchoLine dryLine;
    int activeFilterMode = -1;
    BandSplitter splitter;
    EchoLine echoLines[CurveModel::numBands];
    juce::AudioBuffer<float> bandBuffers[CurveModel::numBands];
    juce::AudioBuffer<float> wetBus;
    juce::AudioBuffer<float> throughBus;
    juce::AudioBuffer<float> dryBus;
    juce::AudioBuffer<float> bypassScratch;
    WetHighPass highPass;
    double currentSampleRate = 44100.0;
    int maxBlockSize = 512;

    // Plain parameter values, looked up once so that the audio thread never searches.
    std::atomic<float>* filterParam = nullptr;
    std::atomic<float>* scaleParam = nullptr;
    std::atomic<float>* warpParam = nullptr;
    std::atomic<float>* tonalParam = nullptr;
    std::atomic<float>* releaseParam = nullptr;
    std::atomic<float>* feedbackParam = nullptr;
    std::atomic<float>* smoothingParam = nullptr;
    std::atomic<float>* inKeyParam = nullptr;
    std::atomic<float>* morphParam = nullptr;
    std::atomic<float>* processingParam = nullptr;
    std::atomic<float>* hpParam = nullptr;
    std::atomic<float>* mixParam = nullptr;
    std::atomic<float>* outputParam = nullptr;
    std::atomic<float>* pingPongParam = nullptr;
    std::atomic<float>* widthParam = nullptr;

    float lastHp = -1.0f;

    /** Tells the host, when the full state differs from what it last saw outside the parameters
        (curves, band states, preset name, mix lock), that its project holds unsaved changes. Called
        at the end of each gesture, as undo steps are committed; the parameters reach the host as
        parameter edits of their own, and a state the host restored counts as seen.
    */
    void reportStateChange (const juce::ValueTree& full);
    juce::ValueTree stateBeyondParameters (const juce::ValueTree& full) const;

    /** Everything of the host state but the parameter values, as the host last saw it. */
    juce::ValueTree hostKnownState;

    void prepareWetChain();
    void processWetChain (int chunkLength);
    juce::String curveText (int slot, int curve);

    /** A curve's values and their text as the full state last carried them. */
    struct CurveText
    {
        float values[CurveModel::numBands]{};
        juce::String text;
    };

    CurveText curveTexts[CurveModel::numSlots][CurveModel::numCurves];
    juce::CriticalSection curveTextLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnwickProcessor)
};
