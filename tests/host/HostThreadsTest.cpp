#include "SdkInstance.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

using namespace Steinberg;

#if JUCE_LINUX
namespace
{
    /** A host's component handler, which the test owns: it counts no references. */
    class ComponentHandler : public Vst::IComponentHandler,
                             public Vst::IComponentHandler2
    {
    public:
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
    };

    /** A component handler that notes which thread each of the plug-in's calls arrives on. */
    class ThreadRecordingHandler final : public ComponentHandler
    {
    public:
        struct Call
        {
            std::string name;
            std::thread::id thread;
            int32 restartFlags = 0;
        };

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

    /** A host that answers its handler's calls as Ardour 7.3 answers restartComponent off its audio
        thread: under the plug-in's process lock, which is not recursive. A new latency is noted
        there (this host reads the processor's latency at once, Ardour later), and on
        kParamValuesChanged every parameter is read there through the controller. A call that
        arrives on a thread already inside one would leave Ardour waiting on its own lock for ever;
        here it is counted instead, and what it tells is noted as told.
    */
    class ProcessLockingHandler final : public ComponentHandler
    {
    public:
        ProcessLockingHandler (Vst::IEditController& controllerIn, Vst::IAudioProcessor& processorIn)
            : controller (controllerIn)
            , processor (processorIn)
        {
            for (int32 index = 0; index < controller.getParameterCount(); ++index)
            {
                Vst::ParameterInfo info {};
                controller.getParameterInfo (index, info);
                parameterIds.push_back (info.id);
            }
        }

        tresult PLUGIN_API restartComponent (int32 flags) override
        {
            return underTheLock ([&]
                                 {
                                     if ((flags & Vst::kLatencyChanged) != 0)
                                     {
                                         const std::lock_guard<std::mutex> lock (toldMutex);
                                         toldLatencies.push_back (processor.getLatencySamples());
                                     }

                                     if ((flags & Vst::kParamValuesChanged) != 0)
                                         readEveryParameter();
                                 });
        }

        tresult PLUGIN_API beginEdit (Vst::ParamID) override { return underTheLock ([] {}); }
        tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return underTheLock ([] {}); }
        tresult PLUGIN_API endEdit (Vst::ParamID) override { return underTheLock ([] {}); }
        tresult PLUGIN_API setDirty (TBool) override { return underTheLock ([] {}); }
        tresult PLUGIN_API requestOpenEditor (FIDString) override { return underTheLock ([] {}); }
        tresult PLUGIN_API startGroupEdit() override { return underTheLock ([] {}); }
        tresult PLUGIN_API finishGroupEdit() override { return underTheLock ([] {}); }

        /** The processor's latency as read each time the host was told of a new one, in order. */
        std::vector<uint32> getToldLatencies() const
        {
            const std::lock_guard<std::mutex> lock (toldMutex);
            return toldLatencies;
        }

        size_t countToldLatencies() const
        {
            const std::lock_guard<std::mutex> lock (toldMutex);
            return toldLatencies.size();
        }

        int countNestedCalls() const { return nestedCalls; }

    private:
        template <typename Answer>
        tresult underTheLock (Answer&& answer)
        {
            if (insideACall)
            {
                ++nestedCalls;
                answer();
                return kResultOk;
            }

            const juce::ScopedValueSetter<bool> inside (insideACall, true);
            const std::lock_guard<std::mutex> lock (processLock);
            answer();
            return kResultOk;
        }

        void readEveryParameter()
        {
            for (const auto id : parameterIds)
                controller.getParamNormalized (id);
        }

        Vst::IEditController& controller;
        Vst::IAudioProcessor& processor;
        std::vector<Vst::ParamID> parameterIds;
        std::mutex processLock;
        std::atomic<int> nestedCalls { 0 };
        mutable std::mutex toldMutex;
        std::vector<uint32> toldLatencies;
        static inline thread_local bool insideACall = false;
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

    /** Processes silent blocks on a thread of its own, as a host's audio thread does, until it goes. */
    class AudioThread
    {
    public:
        explicit AudioThread (SdkInstance& plugin)
            : thread ([this, &plugin]
                      {
                          juce::AudioBuffer<float> audio (2, 64);

                          while (! stop)
                          {
                              audio.clear();
                              plugin.process (audio);
                          }
                      })
        {
        }

        ~AudioThread()
        {
            stop = true;
            thread.join();
        }

    private:
        std::atomic<bool> stop { false };
        std::thread thread;
    };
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

// Ardour 7.3 answers restartComponent under the plug-in's process lock, which is not recursive, and
// on kParamValuesChanged reads every parameter there. So the client must never call the handler
// from inside its own call of it, as it would at the end of one of those reads if a new latency had
// come up meanwhile; and it must tell every new latency exactly once. Each round changes the filter
// once, between Lineal and Hard, so the audio thread makes one latency change, while the host
// restores a state (JUCE's setComponentState tells kParamValuesChanged) until it has been told; only
// then does the next round begin. The host reads the latency each time it is told, so it must read
// the rounds' values, one each: a change told twice shows as one value read twice in a row, and one
// never told leaves its round waiting.
TEST (HostThreads, NoHandlerCallIsMadeFromInsideAnother)
{
    constexpr int rounds = 2000;
    const auto filterId = (Vst::ParamID) expectedParameterId ("filter");
    std::optional<ProcessLockingHandler> handler; // outlives the plug-in, which may call it until it goes
    auto plugin = SdkInstance::load();
    ASSERT_NE (plugin, nullptr);
    auto& controller = plugin->controller();
    handler.emplace (controller, *plugin->processor());
    controller.setComponentHandler (&*handler);
    plugin->activate (48000.0, 64);
    std::vector<uint32> expected;

    {
        const AudioThread audioThread (*plugin);

        for (int round = 0; round < rounds; ++round)
        {
            const auto lineal = round % 2 == 0;
            expected.push_back (lineal ? 4096u : 0u);
            controller.setParamNormalized (filterId, lineal ? 1.0 : 0.5);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (2);

            while (handler->countToldLatencies() < expected.size() && std::chrono::steady_clock::now() < deadline)
            {
                // JUCE's controller takes the values from the processor and reads nothing of the stream.
                MemoryStream stream;
                controller.setComponentState (&stream);
            }

            if (handler->countToldLatencies() < expected.size())
            {
                ADD_FAILURE() << "the latency change of round " << round << " was never told";
                break;
            }
        }
    }

    // Time for a change told twice to arrive.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_EQ (handler->countNestedCalls(), 0);
    EXPECT_EQ (handler->getToldLatencies(), expected);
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
