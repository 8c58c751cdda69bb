#include "SdkInstance.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace Steinberg;

#if JUCE_LINUX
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

    /** Processes a block that sets one parameter, on a thread of its own as a host's audio thread
        does; returns that thread's ID.
    */
    std::thread::id processOnAnAudioThread (SdkInstance& plugin, Vst::ParamID id, double value)
    {
        const auto processBlock = [&]
        {
            juce::AudioBuffer<float> audio (2, 512);
            audio.clear();
            plugin.process (audio, { { id, value } });
        };

        std::thread audioThread (processBlock);

        const auto threadId = audioThread.get_id();
        audioThread.join();
        return threadId;
    }
} // namespace

// A headless DAW offers no run loop and may make no call into the controller between a change of
// latency and its export, so the plug-in's JUCE, running its message loop on a thread of its own,
// tells the host from there, promptly; never from the audio thread that made the change. Elsewhere
// JUCE's message thread is the host's UI thread, and the host's event loop delivers the change.
TEST (HostThreads, ANewLatencyReachesAHostThatMakesNoFurtherCall)
{
    const auto filterId = (Vst::ParamID) expectedParameterId ("filter");

    struct Case
    {
        const char* name;
        std::thread::id (*changeToLineal) (SdkInstance&, Vst::ParamID); // the audio thread's ID, if one made it
    };

    const Case cases[] = {
        { "automation through process, on the audio thread",
          [] (SdkInstance& plugin, Vst::ParamID filter)
          {
              plugin.activate (48000.0, 512);
              return processOnAnAudioThread (plugin, filter, 1.0);
          } },
        { "chosen by the host, then activated: prepareToPlay on the host's thread",
          [] (SdkInstance& plugin, Vst::ParamID filter)
          {
              plugin.controller().setParamNormalized (filter, 1.0);
              plugin.activate (48000.0, 512);
              return std::thread::id();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ThreadRecordingHandler handler;
        auto plugin = SdkInstance::load();
        ASSERT_NE (plugin, nullptr);
        plugin->controller().setComponentHandler (&handler);
        const auto audioThread = c.changeToLineal (*plugin, filterId);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (2);

        while (handler.countLatencyChanges() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        EXPECT_EQ (handler.countLatencyChanges(), 1);
        EXPECT_EQ (plugin->processor()->getLatencySamples(), 4096u);

        for (const auto& call : handler.getCalls())
            EXPECT_NE (call.thread, audioThread) << call.name << " arrived on the audio thread";
    }
}

// While the host is calling the controller from its UI thread, the plug-in knows that thread: a new
// latency raised meanwhile is told there, at the end of the call, and not from JUCE's own thread
// beside the host's code that made the call.
TEST (HostThreads, ANewLatencyDuringAHostCallIsToldOnTheHostsThread)
{
    const auto hostThread = std::this_thread::get_id();
    const auto filterId = (Vst::ParamID) expectedParameterId ("filter");
    ThreadRecordingHandler handler;
    auto plugin = SdkInstance::load();
    ASSERT_NE (plugin, nullptr);
    plugin->controller().setComponentHandler (&handler);
    plugin->activate (48000.0, 64);

    std::atomic<bool> done{ false };
    const auto toggleTheFilter = [&]
    {
        juce::AudioBuffer<float> audio (2, 64);

        for (int block = 0; block < 200; ++block)
        {
            audio.clear();
            plugin->process (audio, { { filterId, block % 2 == 0 ? 1.0 : 0.0 } });
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        done = true;
    };

    std::thread audioThread (toggleTheFilter);

    // A host that shows the parameters reads them on its UI thread all the while.
    while (! done)
        plugin->controller().getParamNormalized (filterId);

    const auto audioThreadId = audioThread.get_id();
    audioThread.join();
    const auto calls = handler.getCalls();

    EXPECT_TRUE (std::any_of (calls.begin(), calls.end(), [&] (const auto& call)
                              { return (call.restartFlags & Vst::kLatencyChanged) != 0 && call.thread == hostThread; }));

    for (const auto& call : calls)
        EXPECT_NE (call.thread, audioThreadId) << call.name << " arrived on the audio thread";
}
#endif

// A host may deactivate and activate the component on its UI thread, on kReloadComponent for one,
// while its audio thread goes on calling process(). prepareToPlay then re-sizes what processBlock is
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
