#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace Steinberg::Vst
{
    class IComponent;
}

/** One instance of a VST3 plug-in, loaded through JUCE's VST3 hosting the way a host loads it.

    Everything runs on the calling thread, which must be JUCE's message thread: VST3 wants state and
    set-up calls there, and a command-line host has no separate audio thread to offer.
*/
class PluginHost
{
public:
    /** Instantiates the first plug-in class in the bundle; nullptr, with a message, when that fails. */
    static std::unique_ptr<PluginHost> load (const juce::File& bundle, juce::String& error);
    ~PluginHost();

    juce::AudioPluginInstance& getInstance() noexcept { return *instance; }

    //==============================================================================
    /** The VST3 parameter ID that JUCE's plug-in client derives from a parameter identifier. */
    static juce::uint32 parameterIdFor (const juce::String& identifier);

    /** The parameter with this identifier, or with this VST3 ID written in decimal; nullptr if none. */
    juce::AudioProcessorParameter* findParameter (const juce::String& key) const;

    /** Sets a parameter from a plain value as a host's value entry does: the step number for a
        stepped parameter, the plug-in's own text-to-value mapping for a continuous one.
        Returns an empty string, or what was wrong.
    */
    juce::String setPlainValue (const juce::String& key, const juce::String& plainValue);

    //==============================================================================
    /** Whether the plug-in accepts this main-bus layout; call it while not prepared. */
    bool isLayoutAccepted (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);

    /** Sets both main buses to mono (1) or stereo (2); false if refused. */
    bool setChannels (int numChannels);

    /** The number of event (MIDI) buses of one direction. */
    int getEventBusCount (bool isInput) const;

    //==============================================================================
    void prepare (double sampleRate, int blockSize);
    void release();

    /** The tail the processor reports for the prepared sample rate, in samples; -1 for an infinite one. */
    juce::int64 getTailSamples() const;

    /** Processes the buffer in place, in blocks of the prepared size. */
    void process (juce::AudioBuffer<float>& audio);

    //==============================================================================
    /** The bytes that the component's getState writes, as a host stores them with its project. */
    juce::MemoryBlock getComponentState();

    /** Hands the bytes to the component's setState and brings the controller up to date with them. */
    void setComponentState (const juce::MemoryBlock& state);

    /** A preset document wrapped as the plug-in's own state blob (JUCE's binary XML format). */
    static juce::MemoryBlock stateFromPreset (const juce::XmlElement& preset);

private:
    explicit PluginHost (std::unique_ptr<juce::AudioPluginInstance> loaded);

    std::unique_ptr<juce::AudioPluginInstance> instance;
    Steinberg::Vst::IComponent* component = nullptr;
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHost)
};
