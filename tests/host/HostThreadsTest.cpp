#include "SdkInstance.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

using namespace Steinberg;

namespace
{
    /** A component handler that notes which thread each of the plug-in's calls arrives on. */
    class ThreadRecordingHandler final : public Vst::IComponentHandler,
                                         public Vst::IComponentHandler2
    {
    public:
        struct Call
        {
            std::string name;
            std::thread::id thread;
            int32 restartFlags = 0;
        };

        tresult PLUGIN_API queryInterface (const TUID queried, void** object) override
        {
            if (FUnknownPrivate::iidEqual (queried, FUnknown::iid) || FUnknownPrivate::iidEqual (queried, Vst::IComponentHandler::iid))
                *object = static_cast<Vst::IComponentHandler*> (this);
            else if (FUnknownPrivate::iidEqual (queried, Vst::IComponentHandler2::iid))
                *object = static_cast<Vst::IComponentHandler2*> (this);
            else
                *object = nullptr;

            return *object != nullptr ? kResultOk : kNoInterface;
        }

        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

        tresult PLUGIN_API beginEdit (Vst::ParamID) override { return note ("beginEdit"); }
        tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return note ("performEdit"); }
        tresult PLUGIN_API endEdit (Vst::ParamID) override { return note ("endEdit"); }
        tresult PLUGIN_API restartComponent (int32 flags) override { return note ("restartComponent " + std::to_string (flags), flags); }
        tresult PLUGIN_API setDirty (TBool) override { return note ("setDirty"); }
        tresult PLUGIN_API requestOpenEditor (FIDString) override { return note ("requestOpenEditor"); }
        tresult PLUGIN_API startGroupEdit() override { return note ("startGroupEdit"); }
        tresult PLUGIN_API finishGroupEdit() override { return note ("finishGroupEdit"); }

        std::vector<Call> getCalls() const
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return calls;
        }

        int countLatencyChanges() const
        {
            const auto all = getCalls();
            return (int) std::count_if (all.begin(), all.end(), [] (const auto& call)
                                        { return (call.restartFlags & Vst::kLatencyChanged) != 0; });
        }

    private:
        tresult note (std::string name, int32 restartFlags = 0)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            calls.push_back ({ std::move (name), std::this_thread::get_id(), restartFlags });
            return kResultOk;
        }

        mutable std::mutex mutex;
        std::vector<Call> calls;
    };
} // namespace

// A VST3 host takes its component handler's calls on its UI thread. A DAW that offers the plug-in no
// run loop (none before a view opens, none at all when it runs headless) must still get them there,
// and never on the thread that JUCE then runs its own message loop on: a host that re-activates the
// component on being told of a new latency would do so beside its own code. A new latency is told
// when the host next calls the controller from its UI thread.
TEST (HostThreads, TheComponentHandlerIsCalledOnTheHostsThreadAlone)
{
    const auto hostThread = std::this_thread::get_id();
    const auto filterId = (Vst::ParamID) expectedParameterId ("filter");
    ThreadRecordingHandler handler;
    juce::MemoryBlock linealState;

    {
        // Automation switches the filter to Lineal: the latency changes on the audio thread.
        auto plugin = SdkInstance::load();
        ASSERT_NE (plugin, nullptr);
        plugin->controller().setComponentHandler (&handler);
        plugin->activate (48000.0, 512);

        juce::AudioBuffer<float> audio (2, 2048);
        audio.clear();
        std::thread audioThread ([&] { plugin->process (audio, { { filterId, 1.0 } }); });
        audioThread.join();

        EXPECT_GT (plugin->processor()->getLatencySamples(), 0u);
        linealState = plugin->getComponentState();
        juce::Thread::sleep (300);

       #if JUCE_LINUX
        // Elsewhere JUCE's message thread is the host's own, and the change waits for its event loop.
        EXPECT_EQ (handler.countLatencyChanges(), 0);
        plugin->controller().getParamNormalized (filterId);
        EXPECT_EQ (handler.countLatencyChanges(), 1);
       #endif
    }

    {
        // A project restored in Lineal: the latency changes in prepareToPlay, on the host's thread.
        auto plugin = SdkInstance::load();
        ASSERT_NE (plugin, nullptr);
        plugin->controller().setComponentHandler (&handler);
        plugin->setComponentState (linealState);
        plugin->activate (48000.0, 512);

        EXPECT_GT (plugin->processor()->getLatencySamples(), 0u);
        juce::Thread::sleep (300);

       #if JUCE_LINUX
        plugin->controller().getParamNormalized (filterId);
        EXPECT_EQ (handler.countLatencyChanges(), 2);
       #endif
    }

    for (const auto& call : handler.getCalls())
        EXPECT_EQ (call.thread, hostThread) << call.name << " arrived on another thread";
}

// Ardour answers a new latency by deactivating and activating the component on its UI thread while
// its audio thread goes on calling process(). prepareToPlay then re-sizes what processBlock is
// writing into; the activation must wait for the block in progress, and the next block must find
// everything prepared.
TEST (HostThreads, ReactivationBesideTheAudioThreadIsSafe)
{
    auto plugin = SdkInstance::load();
    ASSERT_NE (plugin, nullptr);
    plugin->activate (44100.0, 64);

    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> audio (2, 64);
        juce::Random random (1);
        auto lineal = true;

        while (! stop)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    audio.setSample (channel, i, random.nextFloat() - 0.5f);

            plugin->process (audio, { { (Vst::ParamID) expectedParameterId ("filter"), lineal ? 1.0 : 0.0 } });
            lineal = ! lineal;

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    if (! std::isfinite (audio.getSample (channel, i)))
                        finite = false;
        }
    });

    // Alternating rates and block sizes, so that every activation re-allocates.
    for (int round = 0; round < 40; ++round)
        plugin->reactivate (round % 2 == 0 ? 96000.0 : 44100.0, round % 2 == 0 ? 4096 : 64);

    stop = true;
    audioThread.join();
    EXPECT_TRUE (finite);
}
