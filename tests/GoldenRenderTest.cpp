#include <gtest/gtest.h>

#include <cstring>

#include "AudioTestHelpers.h"

using AudioTest::setParameter;

namespace
{
    /** Renders a second of a busy session: glides, crossfades, ping-pong, tonal mode with
        Release, saturation, a moving high-pass, width, band states and odd host block sizes.
        Returns a 64-bit FNV-1a hash of the output's bit patterns.
    */
    juce::uint64 renderSession (int mode)
    {
        TarnwickProcessor processor;
        setParameter (processor, "filter", (float) mode);
        setParameter (processor, "feedback", 70.0f);
        setParameter (processor, "smoothing", 40.0f);
        setParameter (processor, "scale", 20.0f);
        processor.prepareToPlay (48000.0, 512);

        for (int band = 0; band < CurveModel::numBands; ++band)
            processor.curveSlots[1][CurveModel::panCurve][band].store ((float) (band % 5) / 4.0f);

        juce::AudioBuffer<float> buffer (2, 48000);
        AudioTest::fillNoise (buffer, 0.5f, 11);
        buffer.applyGain (0, 2000, 46000, 0.0f); // a burst, then the echoes alone
        buffer.setSample (1, 30000, 1.0f);

        const struct
        {
            int block;
            const char* id;
            float value;
        } parameterChanges[]{
            { 10, "scale", 35.0f },
            { 20, "inKey", 0.0f },
            { 25, "scale", -60.0f },
            { 30, "pingPong", 1.0f },
            { 35, "morph", 10.0f },
            { 45, "processing", 1.0f },
            { 50, "hp", 300.0f },
            { 55, "width", 150.0f },
            { 70, "tonal", 1.0f },
            { 70, "release", 1.0f },
            { 80, "warp", 1.0f },
            { 90, "mix", 80.0f },
            { 100, "output", -6.0f },
        };

        juce::MidiBuffer midi;
        juce::uint64 hash = 14695981039346656037ull;
        int block = 0;

        for (int start = 0; start < buffer.getNumSamples(); ++block)
        {
            for (const auto& change : parameterChanges)
                if (change.block == block)
                    setParameter (processor, change.id, change.value);

            if (block == 40 || block == 60)
                processor.bandState[3].store (block == 40 ? CurveModel::bandOff : CurveModel::bandLocked);

            const auto length = std::min (buffer.getNumSamples() - start, block % 3 == 0 ? 700 : 301);
            juce::AudioBuffer<float> hostBlock (buffer.getArrayOfWritePointers(), 2, start, length);
            processor.processBlock (hostBlock, midi);
            start += length;
        }

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                juce::uint32 bits;
                const auto sample = buffer.getSample (c, i);
                std::memcpy (&bits, &sample, sizeof (bits));

                for (int byte = 0; byte < 4; ++byte)
                    hash = (hash ^ ((bits >> (8 * byte)) & 0xffu)) * 1099511628211ull;
            }

        return hash;
    }
} // namespace

TEST (GoldenRender, OutputIsBitIdenticalToTheReference)
{
    // A guard for changes that must not alter a single output sample, such as speed work.
    // Tolerance: none, every bit counts. The hashes hold for x86-64 builds against glibc's
    // libm; recompute them only for a deliberate change of the arithmetic. The Lineal bank's
    // wider vector paths round differently (they are held to a direct convolution instead), so
    // its render runs the baseline path, which every x86-64 processor runs alike.
#if JUCE_WINDOWS
    GTEST_SKIP() << "the reference hashes are those of glibc's libm";
#endif

    const juce::uint64 expected[]{ 15544931684019215539ull, 7261390310099913643ull, 6741065380149333683ull };

    for (int mode : { BandSplitter::soft, BandSplitter::hard, BandSplitter::lineal })
    {
        const AudioTest::ScopedSimdLimit limit (mode == BandSplitter::lineal ? Simd::baseline : Simd::avx512);
        EXPECT_EQ (renderSession (mode), expected[mode]) << "mode " << mode;
    }

    // The Hard bank on every narrower vector path the machine has.
    for (int level = Simd::baseline; level < Simd::highestSupported(); ++level)
    {
        const AudioTest::ScopedSimdLimit limit ((Simd::Level) level);
        EXPECT_EQ (renderSession (BandSplitter::hard), expected[BandSplitter::hard]) << "level " << level;
    }
}
