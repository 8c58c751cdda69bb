#pragma once

#include "processor/TarnwickProcessor.h"
#include "processor/dsp/Simd.h"

/** The one way for tests and benchmarks into the processor's audio path, to check what
    prepareToPlay and processBlock left there.
*/
struct AudioPathAccess
{
    static BandSplitter& splitter (TarnwickProcessor& processor) { return processor.splitter; }
    static auto& echoLines (TarnwickProcessor& processor) { return processor.echoLines; }
    static EchoLine& dryLine (TarnwickProcessor& processor) { return processor.dryLine; }
    static WetHighPass& highPass (TarnwickProcessor& processor) { return processor.highPass; }
    static float lastHp (const TarnwickProcessor& processor) { return processor.lastHp; }
};

namespace AudioTest
{
    /** Sets a parameter's plain value through its normalised form, as a host does. */
    inline void setParameter (TarnwickProcessor& processor, const char* id, float plainValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    /** Fills every channel with reproducible white noise of the given peak. */
    inline void fillNoise (juce::AudioBuffer<float>& buffer, float peak, juce::int64 seed = 1)
    {
        juce::Random random (seed);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, peak * (2.0f * random.nextFloat() - 1.0f));
    }

    /** Caps the vector level of the kernels prepared while it lives. */
    struct ScopedSimdLimit
    {
        explicit ScopedSimdLimit (Simd::Level limit) { Simd::setLimit (limit); }
        ~ScopedSimdLimit() { Simd::setLimit (Simd::avx512); }
    };
} // namespace AudioTest
