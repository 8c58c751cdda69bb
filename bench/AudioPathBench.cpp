#include <benchmark/benchmark.h>

#include <chrono>

#include "tests/AudioTestHelpers.h"

// Real-time factor: seconds of stereo audio processed per second of CPU time, reported as the
// counter "xRealtime".
namespace
{
    const char* const levelNames[]{ "SSE2", "AVX2", "AVX-512" };

    void setRealtimeCounter (benchmark::State& state, double sampleRate, int blockSize)
    {
        state.counters["xRealtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate, benchmark::Counter::kIsRate);
    }

    /** The whole processor with its default settings in one filter mode. */
    void processor (benchmark::State& state)
    {
        const auto mode = (int) state.range (0);
        const auto sampleRate = (double) state.range (1);
        const auto blockSize = (int) state.range (2);

        TarnwickProcessor processor;
        AudioTest::setParameter (processor, "filter", (float) mode);
        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
        juce::MidiBuffer midi;
        AudioTest::fillNoise (input, 0.5f);

        for (auto _ : state)
        {
            buffer.makeCopyOf (input, true);
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        setRealtimeCounter (state, sampleRate, blockSize);
    }

    /** prepareToPlay of a processor that has played before, as a host calls it again after a
        change of rate or block size, in the default (Hard) mode. It designs all three banks
        whatever the mode; the Lineal kernels reach the audio thread afterwards.
    */
    void prepare (benchmark::State& state)
    {
        const auto sampleRate = (double) state.range (0);
        TarnwickProcessor processor;
        processor.prepareToPlay (sampleRate, 512);

        for (auto _ : state)
            processor.prepareToPlay (sampleRate, 512);
    }

    /** prepareToPlay of a new processor, as a host calls it after creating an instance: with no
        other instance alive, nothing designed for an earlier one is left to share.
    */
    void prepareNew (benchmark::State& state)
    {
        const auto sampleRate = (double) state.range (0);

        for (auto _ : state)
        {
            auto processor = std::make_unique<TarnwickProcessor>();
            const auto start = std::chrono::steady_clock::now();
            processor->prepareToPlay (sampleRate, 512);
            state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        }
    }

    /** The band splitter alone, 512-sample chunks at 48 kHz, on at most the given vector level
        (0 SSE2, 1 AVX2, 2 AVX-512); levels that the machine lacks are skipped.
    */
    void splitter (benchmark::State& state)
    {
        const auto mode = (int) state.range (0);
        const auto level = (int) state.range (1);
        constexpr double sampleRate = 48000.0;
        constexpr int blockSize = 512;

        if (level > Simd::highestSupported())
        {
            state.SkipWithError ("This machine lacks the vector level.");
            return;
        }

        const AudioTest::ScopedSimdLimit limit ((Simd::Level) level);
        state.SetLabel (levelNames[level]);

        BandSplitter bank;
        bank.prepare (sampleRate, blockSize);
        bank.setMode (mode);

        juce::AudioBuffer<float> input (2, blockSize), bands[BandSplitter::numBands];
        AudioTest::fillNoise (input, 0.5f);

        for (auto& band : bands)
            band.setSize (2, blockSize);

        for (auto _ : state)
        {
            bank.process (input.getReadPointer (0), input.getReadPointer (1), blockSize, bands);
            benchmark::DoNotOptimize (bands[0].getReadPointer (0));
        }

        setRealtimeCounter (state, sampleRate, blockSize);
    }

    /** The 16 band lines and the dry line, 512-sample chunks at 48 kHz, as the audio path runs
        them: settled on default delays (argument 0), or with every band's delay moving every
        block by gliding (1) or by crossfading (2) over 100 ms.
    */
    void echoLines (benchmark::State& state)
    {
        const auto movement = state.range (0);
        const bool inKey = movement == 2;
        constexpr double sampleRate = 48000.0;
        constexpr int blockSize = 512;
        constexpr int numBands = CurveModel::numBands;

        EchoLine lines[numBands + 1];
        juce::AudioBuffer<float> input (2, blockSize), work (2, blockSize);
        AudioTest::fillNoise (input, 0.5f);

        for (int band = 0; band <= numBands; ++band)
        {
            lines[band].prepare (sampleRate);
            lines[band].rampLength = band < numBands ? 4800 : 0;
            lines[band].setTarget (band < numBands ? 2400.0f + 800.0f * (float) band : 0.0f, inKey);
        }

        int block = 0;

        for (auto _ : state)
        {
            for (int band = 0; band <= numBands; ++band)
            {
                auto& line = lines[band];

                if (movement != 0 && band < numBands)
                    line.setTarget (2400.0f + 800.0f * (float) band + (float) (block % 2) * 100.0f, inKey);

                work.makeCopyOf (input, true);
                line.process (work.getWritePointer (0), work.getWritePointer (1), blockSize, band < numBands ? 0.285f : 0.0f);
                benchmark::DoNotOptimize (work.getReadPointer (0));
            }

            ++block;
        }

        setRealtimeCounter (state, sampleRate, blockSize);
    }
} // namespace

BENCHMARK (processor)
    ->ArgNames ({ "mode", "rate", "block" })
    ->ArgsProduct ({ { 0, 1, 2 }, { 44100, 48000, 96000, 192000 }, { 64, 512 } })
    ->MinTime (0.3)
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (prepare)->ArgName ("rate")->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMillisecond);
BENCHMARK (prepareNew)->ArgName ("rate")->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->UseManualTime()->Unit (benchmark::kMillisecond);

BENCHMARK (splitter)
    ->ArgNames ({ "mode", "vector" })
    ->ArgsProduct ({ { 0, 1, 2 }, { 0, 1, 2 } })
    ->MinTime (0.3)
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (echoLines)->ArgName ("moving")->DenseRange (0, 2)->MinTime (0.3)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::AddCustomContext ("vector level", levelNames[Simd::highestSupported()]);
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
