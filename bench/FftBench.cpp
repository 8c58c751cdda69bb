/*
 * Each benchmark builds its transform once, outside the timed loop, and fills it with the same
 * seeded noise. It then times a forward transform followed by its inverse back into the sample
 * buffer, so each iteration transforms the previous iteration's output.
 */
#include <benchmark/benchmark.h>

#include <juce_dsp/juce_dsp.h>
#include <kiss_fftr.h>

#include "processor/dsp/RealFft.h"

// A real forward transform and its inverse, as the Lineal bank runs them, at the bank's
// transform sizes: FFTW through the project's wrapper, kissfft and JUCE's own FFT. Reports
// transform pairs per second.
namespace
{
    // A fixed seed gives every library and size the same input, in the range -0.5 to 0.5.
    void fillInput (float* samples, int size)
    {
        juce::Random random (1);

        for (int i = 0; i < size; ++i)
            samples[i] = random.nextFloat() - 0.5f;
    }

    void setPairsCounter (benchmark::State& state)
    {
        // As a rate, the iteration count is divided by the elapsed time, which gives transform
        // pairs per second.
        state.counters["pairs"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }

    void fftw (benchmark::State& state)
    {
        const auto size = (int) state.range (0);
        RealFft fft (size, true);
        // The spectrum holds size + 2 floats, room for size / 2 + 1 interleaved complex bins: 1026
        // floats for size 1024.
        AlignedFloats samples ((size_t) size), spectrum ((size_t) size + 2);
        fillInput (samples.data(), size);

        for (auto _ : state)
        {
            fft.forward (samples.data(), spectrum.data());
            fft.inverse (spectrum.data(), samples.data());
            benchmark::DoNotOptimize (samples.data());
        }

        setPairsCounter (state);
    }

    void kissfft (benchmark::State& state)
    {
        const auto size = (int) state.range (0);
        // The second argument picks the direction, 0 forward and 1 inverse; with null memory
        // arguments kissfft allocates each state itself, and both are freed after the loop.
        const auto forward = kiss_fftr_alloc (size, 0, nullptr, nullptr);
        const auto inverse = kiss_fftr_alloc (size, 1, nullptr, nullptr);
        std::vector<float> samples ((size_t) size);
        std::vector<kiss_fft_cpx> bins ((size_t) size / 2 + 1);
        fillInput (samples.data(), size);

        for (auto _ : state)
        {
            kiss_fftr (forward, samples.data(), bins.data());
            kiss_fftri (inverse, bins.data(), samples.data());
            benchmark::DoNotOptimize (samples.data());
        }

        kiss_fftr_free (forward);
        kiss_fftr_free (inverse);
        setPairsCounter (state);
    }

    void juceFft (benchmark::State& state)
    {
        const auto size = (int) state.range (0);
        // JUCE takes the order, log2 of the size: 1024 gives 10.
        juce::dsp::FFT fft (juce::roundToInt (std::log2 (size)));
        // Twice the size, because JUCE's real-only transform works in place and uses the whole
        // buffer for its complex result.
        std::vector<float> samples ((size_t) (2 * size));
        fillInput (samples.data(), size);

        for (auto _ : state)
        {
            fft.performRealOnlyForwardTransform (samples.data(), true);
            fft.performRealOnlyInverseTransform (samples.data());
            benchmark::DoNotOptimize (samples.data());
        }

        setPairsCounter (state);
    }
} // namespace

// A multiplier of 8 from 128 to 8192 runs sizes 128, 1024 and 8192.
BENCHMARK (fftw)->RangeMultiplier (8)->Range (128, 8192);
BENCHMARK (kissfft)->RangeMultiplier (8)->Range (128, 8192);
BENCHMARK (juceFft)->RangeMultiplier (8)->Range (128, 8192);
