/*
 * Tests BandSplitter in its three modes (soft, hard and lineal). The checks cover latency and
 * kernel length per rate, the lineal bank summing to a pure delay, lineal output against a
 * double-precision direct convolution and against JUCE's Convolution, hard-mode section
 * coefficients and bit-identical hard output on every vector level, the soft bank's shared gain,
 * mode changes clearing filter state, mono input, and stability across sample rates.
 * SplitterFixture prepares a splitter, sets its mode and sizes one two-channel buffer per band,
 * then feeds input in chunks of at most the prepared block size. Where a test caps the vector
 * level, it does so before building the fixture, because the limit applies to kernels prepared
 * while it is in force.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <complex>
#include <cstring>
#include <thread>

#include "AudioTestHelpers.h"
#include "processor/dsp/BandSplitter.h"

namespace
{
    // Sizes the fixture's band buffers. It also fixes the layout of designLinealKernels' output:
    // band b's taps start at b * kernel length.
    constexpr int numBands = BandSplitter::numBands;

    /** A prepared splitter with its band buffers. */
    struct SplitterFixture
    {
        // setMode comes after prepare; a freshly prepared splitter reports hard mode, as the first
        // test checks.
        SplitterFixture (double rate, int blockSize, int mode)
            : sampleRate (rate)
            , maxBlockSize (blockSize)
        {
            splitter.prepare (sampleRate, maxBlockSize);
            splitter.setMode (mode);

            // The splitter writes at most maxBlockSize samples per call, so this size is enough.
            for (auto& band : bands)
                band.setSize (2, maxBlockSize);
        }

        /** Splits the input in chunks and returns the given band's channels (or, with band -1,
            the sum of all bands), as long as the input.
        */
        juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, int band = -1)
        {
            const auto length = input.getNumSamples();
            juce::AudioBuffer<float> out (2, length);
            out.clear();

            // The last chunk may be short: 1000 samples with blocks of 512 go in as 512 and then
            // 488.
            for (int start = 0; start < length; start += maxBlockSize)
            {
                const auto n = std::min (maxBlockSize, length - start);
                const auto* left = input.getReadPointer (0, start);
                // One-channel input feeds the same pointer to both sides.
                const auto* right = input.getNumChannels() > 1 ? input.getReadPointer (1, start) : left;
                splitter.process (left, right, n, bands);

                // Band buffers hold only the current chunk, at offset 0. They are added into the
                // cleared output at the chunk's start, so band -1 accumulates every band.
                for (int b = 0; b < numBands; ++b)
                    if (band < 0 || b == band)
                        for (int c = 0; c < 2; ++c)
                            out.addFrom (c, start, bands[b], c, 0, n);
            }

            return out;
        }

        double sampleRate;
        int maxBlockSize;
        BandSplitter splitter;
        juce::AudioBuffer<float> bands[numBands];
    };

    // A unit sample on both channels at position at, which must be below length.
    juce::AudioBuffer<float> impulse (int length, int at = 0)
    {
        juce::AudioBuffer<float> buffer (2, length);
        buffer.clear();
        buffer.setSample (0, at, 1.0f);
        buffer.setSample (1, at, 1.0f);
        return buffer;
    }

    // Returns false at the first NaN or infinity.
    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;

        return true;
    }

    /** The largest pole radius of a second-order section's coefficients. */
    double largestPole (const juce::dsp::IIR::Coefficients<float>& coefficients)
    {
        // Indices 3 and 4 of JUCE's normalised layout (b0, b1, b2, a1, a2) are the denominator
        // terms. The poles are the roots of z² + a1·z + a2, and complex arithmetic also covers a
        // negative discriminant. For a1 = -1 and a2 = 0.5 the discriminant is -1, the poles are (1
        // ± i)/2 and the radius is about 0.707.
        const auto* c = coefficients.getRawCoefficients();
        const std::complex<double> a1 = c[3], a2 = c[4];
        const auto root = std::sqrt (a1 * a1 - 4.0 * a2);
        return std::max (std::abs ((-a1 + root) * 0.5), std::abs ((-a1 - root) * 0.5));
    }
} // namespace

// The pairs 50000/50001 and 100000/192000 pin where the latency steps from 4096 to 8192 and on to
// 16384. Before prepare the latency is 0.
TEST (BandSplitter, LinealKernelLengthAndLatencyPerRate)
{
    const struct
    {
        double rate;
        int latency;
    } cases[]{ { 44100, 4096 }, { 48000, 4096 }, { 50000, 4096 }, { 50001, 8192 }, { 96000, 8192 }, { 100000, 8192 }, { 192000, 16384 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        BandSplitter splitter;
        EXPECT_EQ (splitter.latency, 0);
        splitter.prepare (c.rate, 64);
        EXPECT_EQ (splitter.latency, c.latency);
        EXPECT_EQ (splitter.mode, BandSplitter::hard);
    }
}

TEST (BandSplitter, LinealBankSumsToAPureDelay)
{
    for (auto rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        SplitterFixture f (rate, 512, BandSplitter::lineal);
        // The kernels are twice the latency long, e.g. 8192 taps at 48 kHz. Since they sum to a
        // unit tap at the latency, the impulse at 5 must come out at latency + 5 and nowhere else.
        EXPECT_EQ (f.splitter.linealBank.getKernelLength(), 2 * f.splitter.latency);

        const auto latency = f.splitter.latency;
        const auto sum = f.run (impulse (3 * latency, 5));

        // Equal within single-precision error.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < sum.getNumSamples(); ++i)
                ASSERT_NEAR (sum.getSample (c, i), i == latency + 5 ? 1.0f : 0.0f, 1.0e-6f) << "sample " << i;
    }
}

// The bank against a direct convolution in double precision with the kernels that it was given,
// from the first block after prepare, for every vector path that this processor has. The error
// allowed is 1e-6 of the output's peak.
TEST (BandSplitter, LinealBankMatchesDirectConvolution)
{
    // The reference is computed once per rate, independent of vector level, and every level,
    // channel layout and block size is measured against it.
    const auto highest = Simd::highestSupported();

    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        const auto kernels = BandSplitter::designLinealKernels (rate);
        const auto length = (int) kernels.size() / numBands;

        // Long enough for every partition of the kernel to meet the input several times.
        juce::AudioBuffer<float> input (2, length + 3 * 4096 + 123);
        AudioTest::fillNoise (input, 0.5f, (juce::int64) rate);

        // Every 37th output sample, which meets every tap at many input phases.
        constexpr int step = 37;
        // Rounds up so the last partial step is included: 100 samples give points 0, 37 and 74.
        const auto checked = (input.getNumSamples() + step - 1) / step;
        std::vector<double> expected ((size_t) (numBands * 2 * checked));
        double peak = 0.0;

        for (int band = 0; band < numBands; ++band)
            for (int c = 0; c < 2; ++c)
                for (int p = 0; p < checked; ++p)
                {
                    const auto i = p * step;
                    const auto* x = input.getReadPointer (c);
                    const auto* h = kernels.data() + (size_t) (band * length);
                    double sum = 0.0;

                    // The sum stops at k = i near the start because the bank begins from silence
                    // after prepare, so earlier input counts as zero.
                    for (int k = 0; k <= std::min (i, length - 1); ++k)
                        sum += (double) h[k] * (double) x[i - k];

                    // Stored band-major, then channel, then point: index (band * 2 + c) * checked
                    // + p.
                    expected[(size_t) ((band * 2 + c) * checked + p)] = sum;
                    peak = std::max (peak, std::abs (sum));
                }

        for (int level = Simd::baseline; level <= highest; ++level)
            for (bool mono : { false, true })
                for (int blockSize : { 1, 7, 64, 333, 512, 4096 })
                {
                    SCOPED_TRACE (testing::Message() << "vectors " << level << (mono ? ", mono" : ", stereo") << ", blocks of " << blockSize);
                    // Set before the fixture is built so the splitter prepares its kernels for
                    // this level.
                    Simd::setLimit ((Simd::Level) level);
                    SplitterFixture f (rate, blockSize, BandSplitter::lineal);
                    double worst = 0.0;

                    for (int start = 0; start < input.getNumSamples(); start += blockSize)
                    {
                        const auto n = std::min (blockSize, input.getNumSamples() - start);
                        f.splitter.process (input.getReadPointer (0, start), input.getReadPointer (mono ? 0 : 1, start), n, f.bands);

                        // Finds the first multiple of step inside this chunk. For start 40: (37 −
                        // 3) % 37 = 34, so i = 74. For start 74 the offset is 0.
                        for (int i = start + (step - start % step) % step; i < start + n; i += step)
                            for (int band = 0; band < numBands; ++band)
                                for (int c = 0; c < 2; ++c)
                                {
                                    // In mono the right input is the left channel, so both output
                                    // channels are checked against channel 0's reference.
                                    const auto reference = expected[(size_t) ((band * 2 + (mono ? 0 : c)) * checked + i / step)];
                                    worst = std::max (worst, std::abs (f.bands[band].getSample (c, i - start) - reference));
                                }
                    }

                    // One tolerance for all bands and channels, scaled by the largest reference
                    // value of any of them.
                    EXPECT_LE (worst, 1.0e-6 * peak);
                }
    }
}

TEST (BandSplitter, HardCornersAreCappedOnlyAtTheTop)
{
    // The prewarped gain tan(π f / rate) that the sections hold as g.
    const auto g = [] (double f, double rate)
    { return std::tan (3.141592653589793 * f / rate); };

    const struct
    {
        double rate;
        int band;
        double low, high;
    } cases[]{
        { 44100, 15, 12700, 19000 },
        { 44100, 0, 20, 31 },
        { 44100, 7, 413, 624 },
        { 32000, 15, 12700, 14400 },
        { 32000, 14, 8400, 12700 },
    };

    // At 32000 the top band's upper corner is 14400 rather than 19000, while its lower corner and
    // band 14's corners stay at the listed frequencies.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " band " << c.band);
        BandSplitter splitter;
        splitter.prepare (c.rate, 64);
        const auto& sections = splitter.sections[c.band];

        for (int s = 0; s < 8; ++s)
        {
            // Exact equality: the first four sections must carry the low corner's g and the last
            // four the high corner's, computed with this same expression.
            EXPECT_EQ (sections[s].g, s < 4 ? g (c.low, c.rate) : g (c.high, c.rate)) << s;
            // Even and odd sections alternate between two damping values, matched bit for bit.
            EXPECT_EQ (sections[s].k, s % 2 == 0 ? 1.8477590655217213 : 0.7653668675866948) << s;
            // h must be the stored g and k combined as 1 / ((g + k) g + 1), exactly.
            EXPECT_EQ (sections[s].h, 1.0 / ((sections[s].g + sections[s].k) * sections[s].g + 1.0)) << s;
        }
    }
}

TEST (BandSplitter, HardBandsAreLinkwitzRileyBandPasses)
{
    // At a band's geometric centre each eighth-order Linkwitz-Riley slope passes
    // 1 / (1 + 0.8^8) of a sine, and the +3 dB make-up gain lifts the product to about 1.04;
    // an octave outside the band the output is down by more than 40 dB.
    SplitterFixture f (48000.0, 256, BandSplitter::hard);
    const int band = 9; // 958 .. 1500 Hz
    // Peak of the band's left channel over the second half of half a second at 48 kHz, after the
    // filters have settled.
    const auto level = [&] (double frequency)
    {
        juce::AudioBuffer<float> sine (2, 24000);
        for (int i = 0; i < sine.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                sine.setSample (c, i, (float) std::sin (2.0 * 3.141592653589793 * frequency * i / 48000.0));

        const auto out = f.run (sine, band);
        return out.getMagnitude (0, 12000, 12000);
    };

    // The centre is √(958 · 1500) ≈ 1198.7 Hz. 479 Hz is an octave below the lower corner and 3000
    // Hz an octave above the upper one.
    EXPECT_NEAR (level (std::sqrt (958.0 * 1500.0)), 1.04, 0.01);
    EXPECT_LT (level (479.0), 0.01);
    EXPECT_LT (level (3000.0), 0.01);
}

TEST (BandSplitter, SoftGainNormalisesTheBank)
{
    const struct
    {
        double rate;
        float gain;
    } cases[]{ { 44100, 0.377f }, { 48000, 0.374f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        SplitterFixture f (c.rate, 512, BandSplitter::soft);
        // The gain is a single value for the whole bank, checked per rate within 0.0015.
        EXPECT_NEAR (f.splitter.softGain, c.gain, 0.0015f);

        // Every band shares the gain, and a band has exactly that gain at its centre.
        const auto centre = std::sqrt (1500.0 * 2300.0);
        // One second of a sine at band 10's centre, √(1500 · 2300) ≈ 1857 Hz, measured over its
        // second half.
        juce::AudioBuffer<float> sine (2, (int) c.rate);
        for (int i = 0; i < sine.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                sine.setSample (ch, i, (float) std::sin (2.0 * 3.141592653589793 * centre * i / c.rate));

        const auto out = f.run (sine, 10);
        EXPECT_NEAR (out.getMagnitude (0, sine.getNumSamples() / 2, sine.getNumSamples() / 2), f.splitter.softGain, 1.0e-3f);
    }
}

TEST (BandSplitter, ModeChangesClearEveryBankAndTheSameModeClearsNothing)
{
    // After a burst, silence keeps ringing out of the filter states; a cleared bank is silent.
    juce::AudioBuffer<float> burst (2, 2048), silence (2, 2048);
    AudioTest::fillNoise (burst, 0.5f);
    silence.clear();

    // Any nonzero sample while running silence counts as ringing.
    const auto rings = [&] (SplitterFixture& f)
    { return f.run (silence).getMagnitude (0, 2048) > 0.0f; };

    for (int mode : { BandSplitter::soft, BandSplitter::hard, BandSplitter::lineal })
    {
        SCOPED_TRACE (mode);
        SplitterFixture f (48000.0, 256, mode);
        f.run (burst);
        // Setting the mode already in use must leave the state from the burst in place, so the
        // bank still rings.
        f.splitter.setMode (mode);
        EXPECT_TRUE (rings (f));

        // Every other mode, and through it back again, leaves nothing behind of any bank.
        for (int other : { BandSplitter::soft, BandSplitter::hard, BandSplitter::lineal })
        {
            if (other == mode)
                continue;

            // Each round feeds a burst again so the bank being left holds state before the switch.
            f.run (burst);
            f.splitter.setMode (other);
            EXPECT_FALSE (rings (f)) << "to " << other;
            f.splitter.setMode (mode);
            // Coming back must find the original bank silent too, so leaving a mode has to clear
            // it.
            EXPECT_FALSE (rings (f)) << "back from " << other;
        }
    }
}

TEST (BandSplitter, MonoInputGivesBothChannelsTheSameBands)
{
    // Long enough for the Lineal bank's largest partitions to run.
    constexpr int blockSize = 128;
    // 12800 samples, fed in 100 blocks of 128.
    juce::AudioBuffer<float> mono (1, 100 * blockSize);
    AudioTest::fillNoise (mono, 0.5f);

    for (int mode : { BandSplitter::soft, BandSplitter::hard, BandSplitter::lineal })
    {
        SCOPED_TRACE (mode);
        SplitterFixture f (44100.0, blockSize, mode);

        for (int start = 0; start < mono.getNumSamples(); start += blockSize)
        {
            const auto* samples = mono.getReadPointer (0, start);
            // The same pointer goes to both sides. ASSERT_EQ demands exact equality and stops at
            // the first mismatch.
            f.splitter.process (samples, samples, blockSize, f.bands);

            for (auto& band : f.bands)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ (band.getSample (0, i), band.getSample (1, i)) << start + i;
        }
    }
}

TEST (BandSplitter, EveryRateGivesStableBanks)
{
    // Below 31 kHz the upper Soft centres, and below 25.4 kHz the upper Hard bands, lie above
    // the Nyquist frequency; such bands stay silent rather than run away.
    juce::AudioBuffer<float> noise (2, 8192);
    AudioTest::fillNoise (noise, 1.0f);

    for (double rate : { 8000.0, 11025.0, 16000.0, 22050.0, 25400.0, 32000.0, 44100.0, 96000.0, 192000.0, 384000.0 })
    {
        SCOPED_TRACE (rate);
        SplitterFixture f (rate, 512, BandSplitter::soft);
        EXPECT_TRUE (std::isfinite (f.splitter.softGain));
        EXPECT_GT (f.splitter.softGain, 0.0f);

        for (int band = 0; band < numBands; ++band)
        {
            // The pole radius is checked only on the first soft filter of each band.
            EXPECT_LT (largestPole (*f.splitter.softFilters[band][0].coefficients), 1.0) << band;

            for (auto& section : f.splitter.sections[band])
            {
                EXPECT_GE (section.g, 0.0) << band;
                EXPECT_TRUE (std::isfinite (section.g) && std::isfinite (section.h)) << band;
            }
        }

        for (int mode : { BandSplitter::soft, BandSplitter::hard })
        {
            f.splitter.setMode (mode);
            EXPECT_TRUE (allFinite (f.run (noise)));

            // Whatever was fed in dies away.
            juce::AudioBuffer<float> silence (2, (int) rate / 4);
            silence.clear();
            const auto tail = f.run (silence);
            EXPECT_LT (tail.getMagnitude (tail.getNumSamples() - 512, 512), 1.0e-3f) << "mode " << mode;
        }
    }
}

TEST (BandSplitter, HardBankGivesTheSameBitsOnEveryVectorPath)
{
    // Every vector path against a plain rendering of the definition, one band, channel and
    // sample at a time through TptSection::step: the outputs and the double-precision states
    // (a fused multiply-add changes those long before it changes a float output) bit for bit,
    // wherever the tests run. Chunks of many sizes, some shorter than the eight sections, carry
    // the states across calls; at 22.05 kHz the top bands lie above the Nyquist frequency.
    juce::AudioBuffer<float> noise (2, 2000);
    AudioTest::fillNoise (noise, 1.0f);
    // Cycled in order. Chunks of 1, 5 and 7 are shorter than the eight sections.
    const int chunkSizes[]{ 333, 1, 7, 8, 64, 5 };

    struct Render
    {
        std::vector<float> bands;
        std::vector<double> states;
    };

    // The definition; level -1 renders it, any other level runs the splitter on that path.
    const auto render = [&] (double rate, int level)
    {
        // The definition render (level −1) runs at level 0 but never calls process. It still needs
        // the fixture for the section coefficients and their states. The limit returns to avx512
        // when the lambda ends.
        const AudioTest::ScopedSimdLimit limit ((Simd::Level) juce::jmax (0, level));
        SplitterFixture f (rate, 333, BandSplitter::hard);
        Render out;

        // start advances by n at the end of the loop body, and chunk selects the next size modulo
        // the six listed.
        for (int start = 0, chunk = 0; start < noise.getNumSamples(); ++chunk)
        {
            const auto n = std::min (chunkSizes[chunk % 6], noise.getNumSamples() - start);

            if (level >= 0)
                f.splitter.process (noise.getReadPointer (0, start), noise.getReadPointer (1, start), n, f.bands);
            else
                for (int band = 0; band < numBands; ++band)
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < n; ++i)
                        {
                            // Each sample stays in double through all eight sections and is
                            // narrowed to float once, after the output scaling.
                            auto x = (double) noise.getSample (c, start + i);

                            for (int s = 0; s < BandSplitter::sectionsPerBand; ++s)
                            {
                                auto& section = f.splitter.sections[band][s];
                                // The second coefficient passed is g + k, and s1 and s2 are
                                // updated in place for this channel.
                                const auto o = TptSection::step (x, section.g, section.g + section.k, section.h, section.s1[c], section.s2[c]);
                                // The first four sections keep the high-pass output and the last
                                // four the low-pass output.
                                x = s < 4 ? o.highPass : o.lowPass;
                            }

                            f.bands[band].setSample (c, i, (float) (x * 1.41253754));
                        }

            // Every chunk's band samples and all section states are appended, so a difference at
            // any point in the run shows, not only at the end.
            for (auto& band : f.bands)
                for (int c = 0; c < 2; ++c)
                    out.bands.insert (out.bands.end(), band.getReadPointer (c), band.getReadPointer (c) + n);

            for (auto& band : f.splitter.sections)
                for (auto& section : band)
                    out.states.insert (out.states.end(), { section.s1[0], section.s1[1], section.s2[0], section.s2[1] });

            start += n;
        }

        return out;
    };

    // Byte comparison: −0.0 against 0.0, or NaNs with different bits, count as different, unlike
    // ==.
    const auto sameBits = [] (const auto& a, const auto& b)
    { return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (a[0])) == 0; };

    for (double rate : { 22050.0, 48000.0, 192000.0 })
    {
        // The definition is rendered once per rate and reused for every level.
        const auto definition = render (rate, -1);

        for (int level = Simd::baseline; level <= Simd::highestSupported(); ++level)
        {
            const auto out = render (rate, level);
            EXPECT_TRUE (sameBits (out.bands, definition.bands)) << rate << " Hz, level " << level;
            EXPECT_TRUE (sameBits (out.states, definition.states)) << rate << " Hz, level " << level;
        }
    }
}

// JUCE's partitioned convolution, one per band, which ran the bank before, gives the same bands
// within 1e-6 of their peak from the same kernels.
TEST (BandSplitter, LinealBankMatchesJucesConvolution)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    const auto kernels = BandSplitter::designLinealKernels (rate);
    const auto length = (int) kernels.size() / numBands;

    // Shared by every band's Convolution. The impulse response is loaded through it
    // asynchronously, hence the polling below.
    juce::dsp::ConvolutionMessageQueue queue;
    SplitterFixture f (rate, blockSize, BandSplitter::lineal);
    juce::AudioBuffer<float> input (2, 3 * length), bank (2, blockSize);
    AudioTest::fillNoise (input, 0.5f, 3);

    for (int band = 0; band < numBands; ++band)
    {
        SCOPED_TRACE (band);
        // Stereo::no applies the one-channel kernel to both channels. Trim::no and Normalise::no
        // keep the kernel exactly as designed.
        juce::dsp::Convolution convolution (juce::dsp::Convolution::NonUniform{ 256 }, queue);
        convolution.prepare ({ rate, (juce::uint32) blockSize, 2 });
        juce::AudioBuffer<float> kernel (1, length);
        kernel.copyFrom (0, 0, kernels.data() + (size_t) (band * length), length);
        convolution.loadImpulseResponse (std::move (kernel), rate, juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);

        // Processes silence with 1 ms sleeps until the full kernel is reported as loaded, at most
        // 2000 times.
        for (int wait = 0; wait < 2000 && convolution.getCurrentIRSize() != length; ++wait)
        {
            juce::AudioBuffer<float> silence (2, blockSize);
            silence.clear();
            juce::dsp::AudioBlock<float> block (silence);
            convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        ASSERT_EQ (convolution.getCurrentIRSize(), length);
        // Both sides restart from silence for each band: reset clears what the silent waiting
        // blocks left, and the splitter is prepared again.
        convolution.reset();
        f.splitter.prepare (rate, blockSize);

        double worst = 0.0, peak = 0.0;

        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            f.splitter.process (input.getReadPointer (0, start), input.getReadPointer (1, start), blockSize, f.bands);
            bank.makeCopyOf (f.bands[band]);

            juce::AudioBuffer<float> reference (2, blockSize);
            for (int c = 0; c < 2; ++c)
                reference.copyFrom (c, 0, input, c, start, blockSize);

            juce::dsp::AudioBlock<float> block (reference);
            convolution.process (juce::dsp::ProcessContextReplacing<float> (block));

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                {
                    worst = std::max (worst, (double) std::abs (bank.getSample (c, i) - reference.getSample (c, i)));
                    peak = std::max (peak, (double) std::abs (reference.getSample (c, i)));
                }
        }

        // The tolerance is relative to this band's largest reference sample.
        EXPECT_LE (worst, 1.0e-6 * peak);
    }
}
