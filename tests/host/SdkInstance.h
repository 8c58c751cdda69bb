#pragma once

#include "HostTestSupport.h"
#include "host/ConnectedInstance.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** One instance of the bundle under test driven through the SDK's interfaces alone, the way a DAW
    drives it: no run loop is offered and no view is opened, so the plug-in's JUCE runs its message
    loop on a thread of its own. The module is unloaded when this goes, unlike through JUCE's hosting,
    which keeps every module it loaded until the process ends.
*/
class SdkInstance
{
public:
    /** The bundle under test loaded and instantiated; nullptr, with a failed expectation, if it will not load. */
    static std::unique_ptr<SdkInstance> load()
    {
        juce::String error;
        std::unique_ptr<SdkInstance> loaded (new SdkInstance());
        loaded->module = PluginModule::open (bundleUnderTest(), error);

        if (loaded->module != nullptr)
            loaded->instance = loaded->module->createInstance (error);

        EXPECT_NE (loaded->instance, nullptr) << error.toStdString();
        return loaded->instance != nullptr ? std::move (loaded) : nullptr;
    }

    ~SdkInstance()
    {
        if (active)
        {
            processor()->setProcessing (false);
            instance->component->setActive (false);
        }

        instance->controller->setComponentHandler (nullptr);
    }

    Steinberg::Vst::IEditController& controller() const { return *instance->controller; }

    /** The bytes that the component's getState writes, as a host stores them with its project. */
    juce::MemoryBlock getComponentState() const
    {
        Steinberg::MemoryStream stream;
        EXPECT_EQ (instance->component->getState (&stream), Steinberg::kResultOk);
        return { stream.getData(), (size_t) stream.getSize() };
    }

    /** Restores a project's bytes: the component's setState, then the controller's setComponentState. */
    void setComponentState (const juce::MemoryBlock& state)
    {
        auto copy = state;
        Steinberg::MemoryStream stream (copy.getData(), (Steinberg::TSize) copy.getSize());
        EXPECT_EQ (instance->component->setState (&stream), Steinberg::kResultOk);
        stream.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
        instance->controller->setComponentState (&stream); // JUCE's controller answers kNotImplemented
    }

    Steinberg::FUnknownPtr<Steinberg::Vst::IAudioProcessor> processor() const { return { instance->component }; }

    /** Sets up 32-bit stereo processing and activates the component, as a host does before playing. */
    void activate (double sampleRate, int maxBlockSize)
    {
        Steinberg::Vst::ProcessSetup setup { Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, maxBlockSize, sampleRate };
        ASSERT_EQ (processor()->setupProcessing (setup), Steinberg::kResultOk);
        ASSERT_EQ (instance->component->setActive (true), Steinberg::kResultOk);
        processor()->setProcessing (true);
        blockSize = maxBlockSize;
        active = true;
    }

    /** Deactivates the component and activates it again with another set-up, as a host does when
        its sample rate or block size changes, or when the plug-in reports a new latency. process()
        keeps the block size of activate(), which must not exceed the new one.
    */
    void reactivate (double sampleRate, int maxBlockSize)
    {
        processor()->setProcessing (false);
        instance->component->setActive (false);
        Steinberg::Vst::ProcessSetup setup { Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, maxBlockSize, sampleRate };
        EXPECT_EQ (processor()->setupProcessing (setup), Steinberg::kResultOk);
        EXPECT_EQ (instance->component->setActive (true), Steinberg::kResultOk);
        processor()->setProcessing (true);
    }

    /** Processes the stereo buffer in place in blocks of the activated size; the parameter changes
        (VST3 ID, normalised value) reach the plug-in at the start of the first block.
    */
    void process (juce::AudioBuffer<float>& audio, const std::vector<std::pair<Steinberg::Vst::ParamID, double>>& changes = {})
    {
        jassert (audio.getNumChannels() == 2);
        ParameterChanges firstChanges (changes), none ({});

        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            std::array<float*, 2> channels { audio.getWritePointer (0, start), audio.getWritePointer (1, start) };
            Steinberg::Vst::AudioBusBuffers in {}, out {};
            in.numChannels = out.numChannels = 2;
            in.channelBuffers32 = out.channelBuffers32 = channels.data();

            Steinberg::Vst::ProcessData data;
            data.processMode = Steinberg::Vst::kRealtime;
            data.symbolicSampleSize = Steinberg::Vst::kSample32;
            data.numSamples = juce::jmin (blockSize, audio.getNumSamples() - start);
            data.numInputs = data.numOutputs = 1;
            data.inputs = &in;
            data.outputs = &out;
            data.inputParameterChanges = start == 0 ? &firstChanges : &none;
            ASSERT_EQ (processor()->process (data), Steinberg::kResultOk);
        }
    }

private:
    SdkInstance() = default;

    /** The host's parameter changes for one block: one point per parameter, at its start. */
    class ParameterChanges final : public Steinberg::Vst::IParameterChanges
    {
    public:
        explicit ParameterChanges (const std::vector<std::pair<Steinberg::Vst::ParamID, double>>& changes)
        {
            for (const auto& [id, value] : changes)
                queues.emplace_back (id, value);
        }

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** object) override
        {
            *object = nullptr;
            return Steinberg::kNoInterface;
        }

        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) queues.size(); }

        Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
        {
            return juce::isPositiveAndBelow (index, (Steinberg::int32) queues.size()) ? &queues[(size_t) index] : nullptr;
        }

        Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID&, Steinberg::int32&) override
        {
            return nullptr;
        }

    private:
        class Queue final : public Steinberg::Vst::IParamValueQueue
        {
        public:
            Queue (Steinberg::Vst::ParamID idIn, double valueIn) : id (idIn), value (valueIn) {}

            Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** object) override
            {
                *object = nullptr;
                return Steinberg::kNoInterface;
            }

            Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
            Steinberg::uint32 PLUGIN_API release() override { return 1; }

            Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
            Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }

            Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset, Steinberg::Vst::ParamValue& pointValue) override
            {
                if (index != 0)
                    return Steinberg::kResultFalse;

                offset = 0;
                pointValue = value;
                return Steinberg::kResultTrue;
            }

            Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override
            {
                return Steinberg::kResultFalse;
            }

        private:
            Steinberg::Vst::ParamID id;
            double value;
        };

        std::vector<Queue> queues;
    };

    // Declared in the order they are taken down in reverse: the module outlives the instance.
    std::unique_ptr<PluginModule> module;
    std::unique_ptr<ConnectedInstance> instance;
    int blockSize = 0;
    bool active = false;
};
