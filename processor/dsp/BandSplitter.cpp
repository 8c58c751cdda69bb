#include "BandSplitter.h"

#include "Simd.h"

#include <complex>
#include <map>
#include <mutex>

namespace
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    constexpr double pi = 3.141592653589793;

    // Two sections with these dampings make a fourth-order Butterworth response (Q = 0.541 and
    // 1.307); kept as literals so that every build designs exactly the same bank.
    constexpr double outerDamping = 1.8477590655217213;
    constexpr double innerDamping = 0.7653668675866948;

    // The bands are narrow, so a band's two slopes overlap and even its centre is about 3 dB
    // down (0.86 squared for 958 to 1500 Hz); the make-up gain restores roughly unity.
    constexpr double hardGain = 1.41253754;

    bool liesAboveNyquist (double frequency, double sampleRate) { return frequency >= 0.5 * sampleRate; }
} // namespace

BandSplitter::BandSplitter() = default;

void BandSplitter::prepare (double sampleRate, int)
{
    designHard (sampleRate);
    designSoft (sampleRate);
    designLineal (sampleRate);
}

void BandSplitter::designHard (double sampleRate)
{
    // The widest kernel the machine runs; all of them give the same bits.
    static constexpr HardBank::Kernel kernels[]{ HardBank::runSse2, HardBank::runAvx2, HardBank::runAvx512 };
    hardKernel = kernels[Simd::current()];

    using CurveModel::bandEdges;

    for (int band = 0; band < numBands; ++band)
    {
        const auto low = bandEdges[band];
        const auto high = std::min (0.45 * sampleRate, bandEdges[band + 1]);
        auto gLow = std::tan (pi * low / sampleRate);
        auto gHigh = std::tan (pi * high / sampleRate);

        // A band that starts at or above the Nyquist frequency has nothing to pass at this rate,
        // and its high-pass tangent would turn negative and make the sections run away. With
        // every corner at 0 Hz the sections pass the input through the high-passes and the
        // low-passes output exactly 0.
        if (liesAboveNyquist (low, sampleRate))
            gLow = gHigh = 0.0;

        for (int s = 0; s < sectionsPerBand; ++s)
        {
            auto& section = sections[band][s];
            section.g = s < 4 ? gLow : gHigh;
            section.k = s % 2 == 0 ? outerDamping : innerDamping;
            section.h = 1.0 / ((section.g + section.k) * section.g + 1.0);
        }
    }
}

void BandSplitter::designSoft (double sampleRate)
{
    using CurveModel::bandEdges;

    for (int band = 0; band < numBands; ++band)
    {
        const auto centre = (float) std::sqrt (bandEdges[band + 1] * bandEdges[band]);

        // A centre at or above the Nyquist frequency would give a band-pass with poles outside
        // the unit circle; such a band has nothing to pass at this rate and stays silent.
        Coefficients::Ptr coefficients = liesAboveNyquist (centre, sampleRate)
                                             ? new Coefficients (0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f)
                                             : new Coefficients (juce::dsp::IIR::ArrayCoefficients<float>::makeBandPass (sampleRate, centre, 1.0f));

        // processSoft runs second-order sets only.
        jassert (coefficients->getFilterOrder() == 2);

        for (auto& filter : softFilters[band])
        {
            filter.coefficients = coefficients;
            filter.reset();
        }
    }

    // Normalise by the mean magnitude of the summed bank over a log-spaced scan of the audible
    // range, with the bands' phases taken into account. Above the Nyquist frequency a response
    // means nothing, so low rates scan only up to it.
    const auto scanEnd = std::min (16000.0, 0.5 * sampleRate);
    int points = 0;
    double magnitudeSum = 0.0;

    for (double f = 40.0; f < scanEnd; f *= 1.05)
    {
        std::complex<double> sum;

        for (auto& band : softFilters)
        {
            const auto& c = *band[0].coefficients;
            sum += std::polar (c.getMagnitudeForFrequency (f, sampleRate), c.getPhaseForFrequency (f, sampleRate));
        }

        magnitudeSum += std::hypot (sum.real(), sum.imag());
        ++points;
    }

    softGain = (float) (points / magnitudeSum);
}

namespace
{
    int linealOrder (double sampleRate)
    {
        return 13 + (sampleRate > 50000.0 ? 1 : 0) + (sampleRate > 100000.0 ? 1 : 0);
    }
} // namespace

std::vector<float> BandSplitter::designLinealKernels (double sampleRate)
{
    using CurveModel::bandEdges;
    const int order = linealOrder (sampleRate);
    const int length = 1 << order;

    // Each crossover rises over a quarter of the narrowest band on either side of its edge, so
    // the two crossovers of a band never overlap.
    double narrowest = 1e9;

    for (int band = 0; band < numBands; ++band)
        narrowest = std::min (narrowest, std::log2 (bandEdges[band + 1] / bandEdges[band]));

    const auto halfWidth = 0.25 * narrowest;

    const auto crossover = [halfWidth] (double v, double edge)
    {
        if (v <= 0.0)
            return 0.0;

        const auto t = std::log2 (v / edge);

        if (t <= -halfWidth)
            return 0.0;

        if (t >= halfWidth)
            return 1.0;

        return 0.5 - 0.5 * std::cos ((halfWidth + t) * pi / (2.0 * halfWidth));
    };

    const auto bandGain = [&] (int band, double v)
    {
        if (band == 0)
            return 1.0 - crossover (v, bandEdges[1]);

        if (band == numBands - 1)
            return crossover (v, bandEdges[numBands - 1]);

        return crossover (v, bandEdges[band]) - crossover (v, bandEdges[band + 1]);
    };

    juce::dsp::FFT fft (order);
    std::vector<float> work ((size_t) (2 * length)), kernels ((size_t) (numBands * length));

    for (int band = 0; band < numBands; ++band)
    {
        std::fill (work.begin(), work.end(), 0.0f);

        for (int k = 0; k <= length / 2; ++k)
        {
            const auto gain = (float) bandGain (band, k * sampleRate / length);
            work[(size_t) (2 * k)] = gain;

            if (k > 0 && k < length / 2)
                work[(size_t) (2 * (length - k))] = gain;
        }

        // A real, symmetric spectrum gives a zero-phase response centred on index 0; rotating
        // it by half its length makes it causal, and the Hann window tames its truncation.
        fft.performRealOnlyInverseTransform (work.data());

        auto* samples = kernels.data() + (size_t) (band * length);

        for (int k = 0; k < length; ++k)
            samples[k] = (0.5f - 0.5f * std::cos ((float) k * 6.2831855f / (float) length)) * work[(size_t) ((length / 2 + k) % length)];
    }

    // The band gains add up to 1 in every bin, so the kernels add up to an impulse at the
    // centre; dividing by its height removes the transform's scale and rounding, and the bank
    // passes the input as a pure delay of half the kernel length.
    double centreSum = 0.0;

    for (int band = 0; band < numBands; ++band)
        centreSum += kernels[(size_t) (band * length + length / 2)];

    for (auto& sample : kernels)
        sample = (float) ((double) sample / centreSum);

    return kernels;
}

namespace
{
    /** The transformed kernels for a rate, designed once and shared by every splitter in the
        process that runs at that rate; they are released with the last splitter that uses them.
    */
    std::shared_ptr<const PartitionedConvolver::Kernels> linealKernels (double sampleRate)
    {
        static std::mutex lock;
        static std::map<std::pair<double, int>, std::weak_ptr<const PartitionedConvolver::Kernels>> designed;

        // The transforms are planned for the vector level in force, so it is part of the key.
        const auto key = std::make_pair (sampleRate, (int) Simd::current());
        const std::lock_guard<std::mutex> guard (lock);

        if (auto kernels = designed[key].lock())
            return kernels;

        const auto taps = BandSplitter::designLinealKernels (sampleRate);
        auto kernels = std::make_shared<const PartitionedConvolver::Kernels> (taps.data(), BandSplitter::numBands, 1 << linealOrder (sampleRate));
        designed[key] = kernels;
        return kernels;
    }
} // namespace

void BandSplitter::designLineal (double sampleRate)
{
    latency = (1 << linealOrder (sampleRate)) / 2;
    linealBank.prepare (linealKernels (sampleRate));
}

void BandSplitter::setMode (int newMode) noexcept
{
    if (newMode == mode)
        return;

    mode = newMode;

    // A band keeps no state across a change, so the new bank starts from silence.
    for (auto& band : sections)
        for (auto& section : band)
            for (int c = 0; c < 2; ++c)
                section.s1[c] = section.s2[c] = 0.0;

    for (auto& band : softFilters)
        for (auto& filter : band)
            filter.reset();

    linealBank.reset();
}

void BandSplitter::process (const float* inL, const float* inR, int n, juce::AudioBuffer<float>* bandBuffers) noexcept
{
    if (mode == hard)
        processHard (inL, inR, n, bandBuffers);
    else if (mode == soft)
        processSoft (inL, inR, n, bandBuffers);
    else
        processLineal (inL, inR, n, bandBuffers);
}

void BandSplitter::processHard (const float* inL, const float* inR, int n, juce::AudioBuffer<float>* bandBuffers) noexcept
{
    static_assert (HardBank::lanes == 2 * numBands && HardBank::sectionsPerLane == sectionsPerBand);

    HardBank::Lanes bank;
    float* outputs[HardBank::lanes];

    for (int lane = 0; lane < HardBank::lanes; ++lane)
    {
        const auto band = lane / 2, channel = lane % 2;
        outputs[lane] = bandBuffers[band].getWritePointer (channel);

        for (int s = 0; s < sectionsPerBand; ++s)
        {
            const auto& section = sections[band][s];
            bank.g[s][lane] = section.g;
            bank.gPlusK[s][lane] = section.g + section.k;
            bank.h[s][lane] = section.h;
            bank.s1[s][lane] = section.s1[channel];
            bank.s2[s][lane] = section.s2[channel];
        }
    }

    hardKernel (bank, inL, inR, n, hardGain, outputs);

    for (int lane = 0; lane < HardBank::lanes; ++lane)
        for (int s = 0; s < sectionsPerBand; ++s)
        {
            auto& section = sections[lane / 2][s];
            section.s1[lane % 2] = bank.s1[s][lane];
            section.s2[lane % 2] = bank.s2[s][lane];
        }
}

void BandSplitter::processSoft (const float* inL, const float* inR, int n, juce::AudioBuffer<float>* bandBuffers) noexcept
{
    // Sample by sample across all 32 filters rather than filter by filter, so that the
    // filters' independent recursions overlap in the processor's pipelines; coefficients and
    // states are read once per chunk. The two filters of a band share their coefficients.
    struct Biquad
    {
        float b0, b1, b2, a1, a2;
    } biquads[numBands];

    float states[numBands][2][2];
    float* outputs[numBands][2];

    for (int band = 0; band < numBands; ++band)
    {
        const auto* c = softFilters[band][0].coefficients->getRawCoefficients();
        biquads[band] = { c[0], c[1], c[2], c[3], c[4] };

        for (int channel = 0; channel < 2; ++channel)
        {
            outputs[band][channel] = bandBuffers[band].getWritePointer (channel);
            states[band][channel][0] = softFilters[band][channel].state[0];
            states[band][channel][1] = softFilters[band][channel].state[1];
        }
    }

    for (int i = 0; i < n; ++i)
        for (int band = 0; band < numBands; ++band)
            for (int channel = 0; channel < 2; ++channel)
            {
                const auto& c = biquads[band];
                auto& state = states[band][channel];
                const auto x = channel == 0 ? inL[i] : inR[i];

                // JUCE's second-order step, operation for operation.
                const auto y = (c.b0 * x) + state[0];
                state[0] = (c.b1 * x) - (c.a1 * y) + state[1];
                state[1] = (c.b2 * x) - (c.a2 * y);
                outputs[band][channel][i] = y * softGain;
            }

    for (int band = 0; band < numBands; ++band)
        for (int channel = 0; channel < 2; ++channel)
        {
            softFilters[band][channel].state[0] = states[band][channel][0];
            softFilters[band][channel].state[1] = states[band][channel][1];
        }
}

void BandSplitter::processLineal (const float* inL, const float* inR, int n, juce::AudioBuffer<float>* bandBuffers) noexcept
{
    linealBank.process (inL, inR, n, bandBuffers);
}
