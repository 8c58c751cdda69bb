#include <gtest/gtest.h>

#include "processor/FactoryPresets.h"
#include "processor/TarnwickProcessor.h"

#include <cmath>
#include <thread>

namespace
{
    double stressSeconds()
    {
        const auto text = juce::SystemStats::getEnvironmentVariable ("TARNWICK_STRESS_SECONDS", "3");
        return juce::jmax (0.1, text.getDoubleValue());
    }

    /** Plays the host's audio thread: blocks of random length with automation in between, as a
        VST3 client delivers it, until told to stop. */
    class AudioThread
    {
    public:
        explicit AudioThread (TarnwickProcessor& p)
            : processor (p)
        {
        }

        ~AudioThread() { stop(); }

        void start()
        {
            thread = std::thread ([this]
                                  { run(); });
        }

        void stop()
        {
            running = false;

            if (thread.joinable())
                thread.join();
        }

        std::atomic<bool> sawNonFinite{ false };
        std::atomic<int> blocks{ 0 };

    private:
        void run()
        {
            juce::Random random (7);
            auto& params = processor.getParameters();

            while (running)
            {
                const int length = 1 + random.nextInt (maxBlock);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < length; ++i)
                        storage.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

                // A view of the first samples, so that no block ever allocates.
                juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), 2, length);

                // Automation as the VST3 client applies it, on this thread and before the block;
                // the filter mode among the parameters, so the bank switches too.
                if (random.nextInt (4) == 0)
                    params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat());

                processor.processBlock (block, midi);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < length; ++i)
                        if (! std::isfinite (block.getSample (ch, i)))
                            sawNonFinite = true;

                ++blocks;
            }
        }

        static constexpr int maxBlock = 512;
        TarnwickProcessor& processor;
        juce::AudioBuffer<float> storage{ 2, maxBlock };
        juce::MidiBuffer midi;
        std::atomic<bool> running{ true };
        std::thread thread;
    };
} // namespace

// The audio thread runs without pause while this thread does everything the editor and the host
// do on the message thread. Under ThreadSanitizer this proves that the two sides share nothing
// but atomics; in every build it proves that the output stays finite.
TEST (Stress, AudioThreadAgainstMessageThread)
{
    TarnwickProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    AudioThread audio (processor);
    audio.start();

    juce::Random random (11);
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + stressSeconds() * 1000.0;
    int round = 0;

    while (juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        switch (round++ % 10)
        {
            case 0:
                processor.randomise (random, 0.2f, random.nextBool());
                break;

            case 1:
            {
                juce::MemoryBlock blob;
                processor.getStateInformation (blob);
                processor.setStateInformation (blob.getData(), (int) blob.getSize());
                break;
            }

            case 2:
                processor.applyState (processor.getFullState());
                break;

            case 3:
                processor.loadFactoryPreset (random.nextInt ((int) factoryPresets().size()));
                break;

            case 4:
                processor.commitSnapshot (false);
                break;

            case 5:
                processor.undo();
                break;

            case 6:
                processor.redo();
                break;

            case 7:
                for (int band = 0; band < CurveModel::numBands; ++band)
                {
                    processor.curveSlots[random.nextInt (8)][random.nextInt (2)][band] = random.nextFloat();
                    processor.bandState[band] = random.nextInt (3);
                }
                break;

            case 8:
            {
                // What the band view draws (peaks of an input within -1..1) and what a host asks
                // after a latency change.
                for (auto& level : processor.levelHistory)
                    EXPECT_TRUE (level.load() >= 0.0f && level.load() <= 1.0f);

                EXPECT_LT (processor.levelHistoryIndex.load(), CurveModel::levelHistorySize);
                EXPECT_GE (processor.getLatencySamples(), 0);
                break;
            }

            default:
            {
                // The host side: a parameter change gesture from the message thread.
                auto* param = processor.getParameters()[random.nextInt (15)];
                param->beginChangeGesture();
                param->setValueNotifyingHost (random.nextFloat());
                param->endChangeGesture();
                break;
            }
        }
    }

    audio.stop();
    std::printf ("%d blocks against %d message-thread operations\n", audio.blocks.load(), round);
    EXPECT_FALSE (audio.sawNonFinite.load());
    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_GT (round, 10);
}
