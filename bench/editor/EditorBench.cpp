#include <benchmark/benchmark.h>

#include "editor/BandView.h"
#include "editor/TarnwickEditor.h"
#include "processor/TarnwickProcessor.h"
#include "x11/WindowManagerAtoms.h"

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <thread>

// The editor's cost on the message thread. Paints use JUCE's software renderer into an image, as
// JUCE's Linux peer does; the idle measurement opens the editor in a real window (a display is
// needed) and lets the message loop run while a thread feeds the level ring as audio would.
namespace
{
    constexpr int designWidth = 960, designHeight = 600;

    // JUCE reads the window-manager atoms when it first opens the display, which any editor does.
    bool displayReady = false;

    std::unique_ptr<juce::AudioProcessorEditor> openEditor (TarnwickProcessor& processor, int width)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        editor->setSize (width, width * designHeight / designWidth);
        return editor;
    }

    /** A level ring full of a moving level, so that the band view draws its whole history. */
    void fillLevels (TarnwickProcessor& processor)
    {
        for (int i = 0; i < CurveModel::levelHistorySize; ++i)
            processor.levelHistory[i].store (0.5f + 0.45f * std::sin ((float) i * 0.05f));
    }

    /** Fills the level ring as the audio thread does, one entry every 10 ms, with a moving level. */
    class LevelFeeder
    {
    public:
        explicit LevelFeeder (TarnwickProcessor& p)
            : processor (p)
            , thread ([this]
                      { run(); })
        {
        }

        ~LevelFeeder()
        {
            running = false;
            thread.join();
        }

        /** The CPU time that this thread, which stands in for the audio thread, has used so far. */
        double cpuSeconds()
        {
            clockid_t clock{};
            timespec time{};
            pthread_getcpuclockid (thread.native_handle(), &clock);
            clock_gettime (clock, &time);
            return (double) time.tv_sec + 1.0e-9 * (double) time.tv_nsec;
        }

    private:
        void run()
        {
            for (int step = 0; running; ++step)
            {
                const auto index = processor.levelHistoryIndex.load();
                processor.levelHistory[index].store (0.5f + 0.45f * std::sin ((float) step * 0.05f));
                processor.levelHistoryIndex.store ((index + 1) % CurveModel::levelHistorySize);
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        }

        TarnwickProcessor& processor;
        std::atomic<bool> running{ true };
        std::thread thread;
    };

    double cpuSeconds (int who)
    {
        rusage usage{};
        getrusage (who, &usage);
        return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec + 1.0e-6 * (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    }

    /** One full repaint of the editor at the width given, the panel scaled to it. */
    void paintEditor (benchmark::State& state)
    {
        TarnwickProcessor processor;
        fillLevels (processor);
        const auto editor = openEditor (processor, (int) state.range (0));
        juce::Image image (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());

        const auto paint = [&]
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
        };

        // The first paint loads the glyphs; every later one is what a repaint costs.
        paint();

        for (auto _ : state)
            paint();

        state.SetLabel ((juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()) + " " + typeid (*editor).name()).toStdString());
    }

    /** One repaint of the band view alone, as the panel draws it in an editor of the width given:
        its design bounds, 928 x 300, scaled by width / 960.
    */
    void paintBandView (benchmark::State& state)
    {
        TarnwickProcessor processor;
        fillLevels (processor);
        BandView view (processor);
        view.setSize (928, 300);

        const auto scale = (float) state.range (0) / (float) designWidth;
        juce::Image image (juce::Image::RGB, juce::roundToInt (928 * scale), juce::roundToInt (300 * scale), true, juce::SoftwareImageType());

        const auto paint = [&]
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            view.paintEntireComponent (g, true);
        };

        paint();

        for (auto _ : state)
            paint();
    }

    /** Collects the areas that the editor's components ask to repaint, as a window's peer does. */
    struct PendingRepaints : juce::CachedComponentImage
    {
        explicit PendingRepaints (juce::Component& c)
            : component (c)
        {
        }

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return invalidate (component.getLocalBounds()); }
        void releaseResources() override {}

        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.add (area);
            return false;
        }

        juce::Component& component;
        juce::RectangleList<int> areas;
    };

    /** One second of the idle editor's work on the message thread, tick by tick and without the
        waiting: 30 band view ticks, each followed by its repaint, 10 panel ticks and 5 polls of the
        preset box, while the level ring moves. Repaints are drawn as JUCE's Linux peer draws them:
        the areas cleared in an ARGB image, then the editor painted with its clip set to them. It
        needs no display and, unlike the measurement in a window, repeats exactly, so that an
        instruction count (valgrind --tool=callgrind) compares two builds on a busy machine. One
        iteration's time is the message thread's share of a second: 10 ms is 1 % of a core.
    */
    void idleEditorTicks (benchmark::State& state)
    {
        TarnwickProcessor processor;
        fillLevels (processor);
        const auto editor = openEditor (processor, designWidth);
        auto& panel = dynamic_cast<TarnwickEditor&> (*editor).panel;
        auto* pending = new PendingRepaints (*editor);
        editor->setCachedComponentImage (pending);
        editor->setVisible (true);

        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());

        const auto paintPending = [&]
        {
            for (const auto& area : pending->areas)
                image.clear (area);

            juce::LowLevelGraphicsSoftwareRenderer context (image, {}, pending->areas);
            juce::Graphics g (context);
            editor->paintEntireComponent (g, true);
            pending->areas.clear();
        };

        // The first paint of a window draws everything and loads the glyphs; idling starts after it.
        editor->repaint();
        paintPending();
        int step = 0;

        const auto idleSecond = [&]
        {
            for (int tick = 0; tick < 30; ++tick)
            {
                // The audio thread writes an entry every 10 ms or so.
                for (int i = 0; i < 3; ++i, ++step)
                {
                    const auto index = processor.levelHistoryIndex.load();
                    processor.levelHistory[index].store (0.5f + 0.45f * std::sin ((float) step * 0.05f));
                    processor.levelHistoryIndex.store ((index + 1) % CurveModel::levelHistorySize);
                }

                panel.bandView.timerCallback();

                if (tick % 3 == 0)
                    panel.timerCallback();

                if (tick % 6 == 0)
                    benchmark::DoNotOptimize (panel.presetText());

                paintPending();
            }
        };

        for (auto _ : state)
            idleSecond();
    }

    /** The editor at the design size in a window for ten seconds, doing what it does when nobody
        touches it: its timers run and the band view follows the level ring.
    */
    void idleEditor (benchmark::State& state)
    {
        if (! displayReady)
        {
            state.SkipWithError ("no display");
            return;
        }

        TarnwickProcessor processor;
        const auto editor = openEditor (processor, designWidth);
        editor->addToDesktop (0);
        editor->setVisible (true);
        LevelFeeder feeder (processor);

        const auto seconds = (double) state.range (0);
        double threadCpu = 0.0, processCpu = 0.0, feederCpu = 0.0;

        for (auto _ : state)
        {
            const auto threadBefore = cpuSeconds (RUSAGE_THREAD), processBefore = cpuSeconds (RUSAGE_SELF), feederBefore = feeder.cpuSeconds();

            // JUCE allows no modal loops in a plug-in build, so the loop runs until a timer stops it.
            struct Stopper : juce::Timer
            {
                void timerCallback() override { juce::MessageManager::getInstance()->stopDispatchLoop(); }
            } stopper;

            stopper.startTimer ((int) (seconds * 1000.0));
            juce::MessageManager::getInstance()->runDispatchLoop();

            threadCpu += cpuSeconds (RUSAGE_THREAD) - threadBefore;
            processCpu += cpuSeconds (RUSAGE_SELF) - processBefore;
            feederCpu += feeder.cpuSeconds() - feederBefore;
        }

        state.counters["messageThreadCpuPercent"] = 100.0 * threadCpu / (seconds * (double) state.iterations());
        // The editor's whole process (JUCE's timer thread too), without the thread that feeds the ring.
        state.counters["processCpuPercent"] = 100.0 * (processCpu - feederCpu) / (seconds * (double) state.iterations());
    }
} // namespace

BENCHMARK (paintEditor)->ArgName ("width")->Arg (960)->Arg (1920)->Unit (benchmark::kMillisecond);
BENCHMARK (paintBandView)->ArgName ("width")->Arg (960)->Arg (1920)->Unit (benchmark::kMillisecond);
BENCHMARK (idleEditorTicks)->Unit (benchmark::kMillisecond);

// The message loop stops for good after one run, so this one runs last and once.
BENCHMARK (idleEditor)->ArgName ("seconds")->Arg (10)->Iterations (1)->UseRealTime()->Unit (benchmark::kSecond);

int main (int argc, char** argv)
{
    displayReady = createWindowManagerAtoms();
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
