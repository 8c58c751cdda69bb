#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

#include "../CurveModel.h"
#include "HardBank.h"
#include "PartitionedConvolver.h"
#include "TptSection.h"

/** Splits a stereo signal into the 16 bands with one of three filter banks: 0 Soft (one resonant
    band-pass per band), 1 Hard (eighth-order Linkwitz-Riley slopes in double precision) or
    2 Lineal (linear-phase kernels that add up to a pure delay of `latency` samples, run by one
    partitioned convolver for all bands).
*/
class BandSplitter
{
public:
    static constexpr int numBands = CurveModel::numBands;
    static constexpr int sectionsPerBand = 8;

    enum Mode
    {
        soft = 0,
        hard = 1,
        lineal = 2
    };

    BandSplitter();

    /** Designs all three banks for this rate. Leaves the mode and the Hard states alone; the
        Lineal bank is ready for the next process call. Allocates.
    */
    void prepare (double sampleRate, int maximumBlockSize);

    /** The 16 Lineal kernels for a rate, one after another, each 2 latency samples long (the
        latency that prepare sets for this rate). Allocates.
    */
    static std::vector<float> designLinealKernels (double sampleRate);

    /** Switches the bank; any change clears the states of all three banks. */
    void setMode (int newMode) noexcept;

    /** Writes samples 0 .. n - 1 of both channels of every band buffer. For a mono input pass
        the same pointer twice.
    */
    void process (const float* inL, const float* inR, int n, juce::AudioBuffer<float>* bandBuffers) noexcept;

    /** One band-pass of the Soft bank: a second-order JUCE coefficient object and its state.
        The bank runs it with exactly the arithmetic of juce::dsp::IIR::Filter<float>::processSample
        (whose out-of-line call and order check on every sample cost more than the filter).
    */
    struct SoftFilter
    {
        juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
        float state[2]{};

        void reset() noexcept { state[0] = state[1] = 0.0f; }
    };

    //==============================================================================
    int mode = hard;
    int latency = 0;
    float softGain = 1.0f;
    TptSection sections[numBands][sectionsPerBand];
    SoftFilter softFilters[numBands][2];

    PartitionedConvolver linealBank;

private:
    HardBank::Kernel hardKernel = HardBank::runSse2;

    void designHard (double sampleRate);
    void designSoft (double sampleRate);
    void designLineal (double sampleRate);
    void processHard (const float* inL, const float* inR, int n, juce::AudioBuffer<float>* bandBuffers) noexcept;
    void processSoft (const float* inL, const float* inR, int n, juce::AudioBuffer<float>* bandBuffers) noexcept;
    void processLineal (const float* inL, const float* inR, int n, juce::AudioBuffer<float>* bandBuffers) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandSplitter)
};
