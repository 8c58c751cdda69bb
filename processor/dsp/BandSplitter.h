#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

#include "../CurveModel.h"
#include "HardBank.h"
#include "TptSection.h"

/** Splits a stereo signal into the 16 bands with one of three filter banks: 0 Soft (one resonant
    band-pass per band), 1 Hard (eighth-order Linkwitz-Riley slopes in double precision) or
    2 Lineal (linear-phase kernels that add up to a pure delay of `latency` samples).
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
        Lineal kernels reach the audio thread asynchronously. Allocates.
    */
    void prepare (double sampleRate, int maximumBlockSize);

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

    // Declared before the convolutions so that they are destroyed first: they post to it.
    juce::dsp::ConvolutionMessageQueue messageQueue{ 1000 };
    std::unique_ptr<juce::dsp::Convolution> convolutions[numBands];

    /** How long JUCE's convolution crossfades from one response to the next. */
    static constexpr double juceConvolutionFadeSeconds = 0.05;

    /** Samples for which the Lineal bank stays silent: -1 until every band's kernel has arrived,
        then counting down from linealStartLength; 0 once the kernels play in full. */
    int linealSilence = 0;
    int linealKernelLength = 0;
    int linealStartLength = 0;

private:
    HardBank::Kernel hardKernel = HardBank::runSse2;

    void designHard (double sampleRate);
    void designSoft (double sampleRate);
    void designLineal (double sampleRate, int maximumBlockSize);
    void processHard (const float* inL, const float* inR, int n, juce::AudioBuffer<float>* bandBuffers) noexcept;
    void processSoft (const float* inL, const float* inR, int n, juce::AudioBuffer<float>* bandBuffers) noexcept;
    void processLineal (const float* inL, const float* inR, int n, juce::AudioBuffer<float>* bandBuffers) noexcept;
    bool allKernelsArrived() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandSplitter)
};
