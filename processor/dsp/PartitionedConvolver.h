#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

#include "RealFft.h"
#include "Simd.h"

/** Convolves a stereo input with several kernels at once, each kernel filtering both channels:
    one output pair per kernel, with no added latency at any block size.

    The kernels are cut into partitions that grow along the kernel (uniform within a segment,
    each segment's partitions eight times those of the one before). A segment with partitions
    of P samples runs once every P samples: it transforms the last 2P input samples once per
    channel, keeps the spectra in a frequency-domain delay line shared by every kernel,
    multiplies and accumulates them with each kernel's partition spectra and transforms back
    (overlap-save). Later segments start at least P taps into the kernel, so their results are
    due no earlier than the block that completed their input; they wait in an output ring until
    then.

    The first segment starts at tap 0: it runs as soon as a chunk of its partition size is
    complete, and serves that chunk's output at once when the chunk came in one piece. For a
    chunk that the host's blocks cut (a block of a single sample, say), the taps of partition 0
    run in direct form on each piece instead, so that small blocks stay cheap and get their
    output with no delay.
*/
class PartitionedConvolver
{
public:
    /** The kernels cut into partitions and transformed, with the transforms that run them.
        Immutable once made, so that any number of convolvers can share them.
    */
    class Kernels
    {
    public:
        /** numKernels kernels of length samples each, one after another. Allocates. */
        Kernels (const float* kernels, int numKernels, int length);

        struct Segment
        {
            int partitionSize, offset, numPartitions;
            std::unique_ptr<RealFft> fft;

            // Per kernel and partition, partitionSize real parts then as many imaginary parts.
            // Bin 0's imaginary part holds the real Nyquist bin, so that a partition takes
            // exactly 2 partitionSize floats and every row stays aligned.
            AlignedFloats spectra;
        };

        int numKernels, length, headSize;
        Simd::Level level;
        AlignedFloats head; // per kernel, its first headSize taps in reverse order
        std::vector<Segment> segments;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Kernels)
    };

    PartitionedConvolver() = default;

    /** Takes the kernels and allocates the state for them, cleared. Blocks may have any size. */
    void prepare (std::shared_ptr<const Kernels> kernelsToUse);

    /** Clears all history, as if the input had been silent forever. */
    void reset() noexcept;

    /** The kernels' length, 0 before prepare. */
    int getKernelLength() const noexcept { return kernels != nullptr ? kernels->length : 0; }

    /** Writes samples 0 .. n - 1 of both channels of outputs[k] for every kernel k: inL and inR
        convolved with kernel k. For a mono input pass the same pointer twice.
    */
    void process (const float* inL, const float* inR, int n, juce::AudioBuffer<float>* outputs) noexcept;

private:
    struct SegmentState
    {
        // Per slot, both channels' spectra in the packed form of Kernels::Segment::spectra.
        AlignedFloats delayLine;
        int newest = 0;
    };

    void processChunk (const float* inL, const float* inR, int n, juce::AudioBuffer<float>* outputs, int offset) noexcept;
    void transformInput (size_t segment) noexcept;
    void convolveSegment (size_t segment, int firstPartition) noexcept;

    using MultiplyAccumulate = void (*) (const float* const* spectra, const float* kernel, int numPartitions, int bins, float* accumulator) noexcept;
    using HeadConvolve = void (*) (const float* window, const float* taps, int numTaps, int n, float* out) noexcept;

    std::shared_ptr<const Kernels> kernels;
    MultiplyAccumulate multiplyAccumulate = nullptr;
    HeadConvolve headConvolve = nullptr;

    std::vector<SegmentState> segmentStates;
    AlignedFloats inputRing[2], outputRing, window, transformIn, transformOut, accumulator, spectrum;
    std::vector<const float*> slotPointers;
    int inputMask = 0, outputMask = 0, outputRingSize = 0;
    juce::uint64 time = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartitionedConvolver)
};
