/*
 * Loads one VST3 plug-in through JUCE's VST3 hosting and drives it like a host: finds and sets
 * parameters, chooses the main-bus layout, prepares and processes audio in fixed blocks, and moves
 * the component's raw state in and out. load first checks that the module opens on its own, then
 * creates a JUCE instance and reaches the underlying IComponent through JUCE's extensions visitor.
 * Main-bus layouts must be set before prepare, and prepare must come before process, which uses
 * the block size it stored. State goes through JUCE's XML wrapper, from which only the component's
 * bytes are taken out or put back.
 */
#include "PluginHost.h"

#include "PlainNumber.h"
#include "PluginModule.h"
#include "Vst3Sdk.h"

using namespace Steinberg;

namespace
{
    // JUCE's hosting keeps an instance's state as this document, with the component's getState bytes
    // in base64 under the child below; those bytes alone are what a host stores for the plug-in.
    constexpr const char* hostStateTag = "VST3PluginState";
    // The child of hostStateTag whose text is the base64 of the component's own state.
    constexpr const char* componentStateTag = "IComponent";

    // Only a VST3 instance calls visitVST3Client, so any other instance gives nullptr.
    Vst::IComponent* componentOf (const juce::AudioPluginInstance& instance)
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }

            Vst::IComponent* component = nullptr;
        };

        Visitor visitor;
        instance.getExtensions (visitor);
        return visitor.component;
    }

    // One input and one output bus, the only buses this host configures.
    juce::AudioProcessor::BusesLayout mainLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (output);
        return layout;
    }
} // namespace

//==============================================================================
PluginHost::PluginHost (std::unique_ptr<juce::AudioPluginInstance> loaded)
    : instance (std::move (loaded))
    , component (componentOf (*instance))
{
}

// instance is destroyed here; component came from it and is not released separately.
PluginHost::~PluginHost() = default;

std::unique_ptr<PluginHost> PluginHost::load (const juce::File& bundle, juce::String& error)
{
    // The same bundle is given to JUCE as a bundle or as its binary, depending on the platform.
    const auto path = PluginModule::hostingPathOf (bundle);
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;

    // JUCE's hosting asserts on a bundle whose module does not load, so that is tried first.
    juce::String moduleError;

    // The opened module is a temporary that is destroyed straight away, so this only proves that
    // the module loads and gives a factory.
    if (path.exists() && PluginModule::open (bundle, moduleError) != nullptr)
        format.findAllTypesForFile (descriptions, path.getFullPathName());

    if (descriptions.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return {};
    }

    // The rate and block size only serve creation; prepare sets the real ones later.
    auto instance = format.createInstanceFromDescription (*descriptions.getFirst(), 44100.0, 512, error);

    if (instance == nullptr)
    {
        // error may already hold JUCE's reason, which is then appended after a colon.
        error = "cannot instantiate " + descriptions.getFirst()->name + (error.isEmpty() ? juce::String() : ": " + error);
        return {};
    }

    std::unique_ptr<PluginHost> host (new PluginHost (std::move (instance)));

    // The new host is destroyed on this return, taking the instance with it.
    if (host->component == nullptr)
    {
        error = bundle.getFullPathName() + " did not load as a VST3 component";
        return {};
    }

    return host;
}

//==============================================================================
juce::uint32 PluginHost::parameterIdFor (const juce::String& identifier)
{
    // Keeps the low 31 bits of the hash, so the ID is never negative as an int: a hash of -5
    // becomes 0x7FFFFFFB, 2147483643.
    return (juce::uint32) identifier.hashCode() & 0x7fffffffu;
}

juce::AudioProcessorParameter* PluginHost::findParameter (const juce::String& key) const
{
    // A key of digits only is read as a decimal ID, so "007" matches ID 7; any other key is hashed
    // like an identifier, and both forms are compared as text with JUCE's parameter IDs.
    const auto id = key.isNotEmpty() && key.containsOnly ("0123456789") ? juce::String (key.getLargeIntValue())
                                                                        : juce::String (parameterIdFor (key));

    // Only hosted parameters carry an ID, so other parameters are never found.
    for (auto* parameter : instance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == id)
                return parameter;

    return nullptr;
}

juce::String PluginHost::setPlainValue (const juce::String& key, const juce::String& plainValue)
{
    auto* parameter = findParameter (key);

    if (parameter == nullptr)
        return "unknown parameter \"" + key + "\"";

    const auto plain = parsePlainNumber (plainValue);

    if (! plain.has_value())
        return "the value of " + key + " is not a number: \"" + plainValue + "\"";

    // JUCE's clients map plain to normalised values one to one, so only the text mapping knows the
    // range of a continuous parameter; a stepped one counts its steps from 0, as VST3 defines it.
    if (parameter->isDiscrete())
    {
        // With getNumSteps () at 5 the steps are numbered 0 to 4, and a plain 3 sets 3 / 4 = 0.75.
        const auto steps = parameter->getNumSteps() - 1;

        if (*plain != std::floor (*plain) || *plain < 0.0 || *plain > steps)
            return key + " takes a whole number from 0 to " + juce::String (steps) + ", not " + plainValue;

        parameter->setValue ((float) (*plain / steps));
    }
    else
    {
        // The text is passed unchanged except for trimming; what it maps to is up to the plug-in.
        parameter->setValue (parameter->getValueForText (plainValue.trim()));
    }

    return {};
}

//==============================================================================
bool PluginHost::isLayoutAccepted (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    return instance->checkBusesLayoutSupported (mainLayout (input, output));
}

bool PluginHost::setChannels (int numChannels)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    // The count is checked before setBusesLayout, so counts other than 1 and 2 are refused without
    // touching the plug-in.
    return (numChannels == 1 || numChannels == 2) && instance->setBusesLayout (mainLayout (set, set));
}

int PluginHost::getEventBusCount (bool isInput) const
{
    // Asks the component directly, since JUCE's bus list covers audio buses only.
    return (int) component->getBusCount (Vst::kEvent, isInput ? Vst::kInput : Vst::kOutput);
}

//==============================================================================
void PluginHost::prepare (double sampleRate, int blockSize)
{
    // Stored for process, which splits its input into blocks of this size.
    preparedBlockSize = blockSize;
    instance->prepareToPlay (sampleRate, blockSize);
}

void PluginHost::release()
{
    instance->releaseResources();
}

juce::int64 PluginHost::getTailSamples() const
{
    // The processor is queried from the component; without that interface the tail is reported as
    // 0.
    FUnknownPtr<Vst::IAudioProcessor> processor (component);

    if (processor == nullptr)
        return 0;

    const auto tail = processor->getTailSamples();
    return tail == Vst::kInfiniteTail ? -1 : (juce::int64) tail;
}

void PluginHost::process (juce::AudioBuffer<float>& audio)
{
    jassert (preparedBlockSize > 0);
    juce::MidiBuffer midi;

    // Splits the buffer into blocks no longer than the prepared size: 1000 samples at 512 give
    // blocks of 512 and 488.
    for (int start = 0; start < audio.getNumSamples(); start += preparedBlockSize)
    {
        const auto length = juce::jmin (preparedBlockSize, audio.getNumSamples() - start);
        // The block points into audio's own channel data from start on, so the plug-in processes
        // it in place.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
        instance->processBlock (block, midi);
        // Drops whatever MIDI the plug-in wrote, so each block starts with no events.
        midi.clear();
    }
}

//==============================================================================
juce::MemoryBlock PluginHost::getComponentState()
{
    juce::MemoryBlock hostState, componentState;
    instance->getStateInformation (hostState);

    // If the blob is not JUCE's binary XML or lacks the child, the returned block stays empty.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* element = xml->getChildByName (componentStateTag))
            componentState.fromBase64Encoding (element->getAllSubText());

    return componentState;
}

void PluginHost::setComponentState (const juce::MemoryBlock& state)
{
    // JUCE's setStateInformation sets the component's state and then hands the same bytes to the
    // controller's setComponentState, which is the order VST3 prescribes.
    juce::XmlElement hostState (hostStateTag);
    // Builds the same document shape that getComponentState unwraps, with the bytes as base64
    // text.
    hostState.createNewChildElement (componentStateTag)->addTextElement (state.toBase64Encoding());

    juce::MemoryBlock wrapped;
    // setStateInformation expects JUCE's binary XML form rather than the plain text of the
    // document.
    juce::AudioProcessor::copyXmlToBinary (hostState, wrapped);
    instance->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
}

juce::MemoryBlock PluginHost::stateFromPreset (const juce::XmlElement& preset)
{
    juce::MemoryBlock state;
    // The preset is stored whole in JUCE's binary XML form, not unwrapped as component state.
    juce::AudioProcessor::copyXmlToBinary (preset, state);
    return state;
}
