#include "PartitionedConvolver.h"

#include <cstring>

namespace
{
    // Direct-form taps before the first partition: a block of one sample then costs 64
    // multiply-adds per kernel and channel instead of a transform.
    constexpr int maxHeadSize = 64;

    // Each segment's partitions are this many times those of the one before, up to the largest
    // partition; beyond that the last segment covers the rest of the kernel.
    constexpr int growth = 8;
    constexpr int largestPartition = 4096;
    constexpr int minPartitionsOfNextSize = 2;

    void copyFromRing (const float* ring, int mask, juce::uint64 start, int count, float* destination) noexcept
    {
        const auto first = (int) (start & (juce::uint64) mask);
        const auto before = std::min (count, mask + 1 - first);
        std::memcpy (destination, ring + first, (size_t) before * sizeof (float));
        std::memcpy (destination + before, ring, (size_t) (count - before) * sizeof (float));
    }

    /** Splits an interleaved spectrum of size + 1 bins into size real parts followed by size
        imaginary parts; bin 0's imaginary part, always 0, takes the real Nyquist bin.
    */
    void pack (const float* spectrum, int size, float* packed) noexcept
    {
        for (int k = 0; k < size; ++k)
        {
            packed[k] = spectrum[2 * k];
            packed[size + k] = spectrum[2 * k + 1];
        }

        packed[size] = spectrum[2 * size];
    }

    //==============================================================================
    // The vector kernels, written once on GCC's generic vectors of `width` floats and inlined
    // into one function per instruction set, so that each compiles to its own registers.
    template <int width>
    struct VectorOf
    {
        typedef float type __attribute__ ((vector_size (4 * width)));

        // The same vector at any float's address: loads and stores of it are unaligned.
        typedef float unaligned __attribute__ ((vector_size (4 * width), aligned (4), may_alias));
    };

    /** Sums over the partitions, for both channels, the complex products of a spectrum in the
        delay line with the kernel's partition, two vectors of bins at a time held in registers.
    */
    template <int width>
    [[gnu::always_inline]] inline void multiplyAccumulateVectors (const float* const* spectra, const float* kernel, int numPartitions, int bins, float* accumulator) noexcept
    {
        using V = typename VectorOf<width>::type;
        using U = typename VectorOf<width>::unaligned;

        for (int k = 0; k < bins; k += 2 * width)
        {
            V r0[2] = {}, i0[2] = {}, r1[2] = {}, i1[2] = {};

            for (int j = 0; j < numPartitions; ++j)
            {
                const auto* x = spectra[j] + k;
                const auto* h = kernel + (ptrdiff_t) (2 * j * bins + k);

                for (int half = 0; half < 2; ++half)
                {
                    const auto at = half * width;
                    const auto hr = *(const U*) (h + at), hi = *(const U*) (h + bins + at);
                    const auto xr0 = *(const U*) (x + at), xi0 = *(const U*) (x + bins + at);
                    const auto xr1 = *(const U*) (x + 2 * bins + at), xi1 = *(const U*) (x + 3 * bins + at);
                    r0[half] += xr0 * hr - xi0 * hi;
                    i0[half] += xr0 * hi + xi0 * hr;
                    r1[half] += xr1 * hr - xi1 * hi;
                    i1[half] += xr1 * hi + xi1 * hr;
                }
            }

            for (int half = 0; half < 2; ++half)
            {
                const auto at = k + half * width;
                *(U*) (accumulator + at) = r0[half];
                *(U*) (accumulator + bins + at) = i0[half];
                *(U*) (accumulator + 2 * bins + at) = r1[half];
                *(U*) (accumulator + 3 * bins + at) = i1[half];
            }
        }
    }

    /** out[i] = sum over q of taps[q] window[i + q]: the direct-form head with its taps
        reversed. Two vectors of outputs run side by side; the rest one at a time, each a sum of
        vector products. numTaps is a multiple of width.
    */
    template <int width>
    [[gnu::always_inline]] inline void headConvolveVectors (const float* window, const float* taps, int numTaps, int n, float* out) noexcept
    {
        using V = typename VectorOf<width>::type;
        using U = typename VectorOf<width>::unaligned;
        int i = 0;

        for (; i + 2 * width <= n; i += 2 * width)
        {
            V a = {}, b = {};

            for (int q = 0; q < numTaps; ++q)
            {
                const V tap = V{} + taps[q];
                a += tap * *(const U*) (window + i + q);
                b += tap * *(const U*) (window + i + q + width);
            }

            *(U*) (out + i) = a;
            *(U*) (out + i + width) = b;
        }

        for (; i < n; ++i)
        {
            V partial = {};

            for (int q = 0; q < numTaps; q += width)
                partial += *(const U*) (taps + q) * *(const U*) (window + i + q);

            float sum = 0.0f;

            for (int v = 0; v < width; ++v)
                sum += partial[v];

            out[i] = sum;
        }
    }

    /** Lanes of a (0 to 3) and b (4 to 7) picked by index: GCC and clang name the builtin differently. */
    template <int i0, int i1, int i2, int i3>
    VectorOf<4>::type shuffle (VectorOf<4>::type a, VectorOf<4>::type b) noexcept
    {
#if defined(__clang__)
        return __builtin_shufflevector (a, b, i0, i1, i2, i3);
#else
        typedef int Indices __attribute__ ((vector_size (16)));
        return __builtin_shuffle (a, b, Indices{ i0, i1, i2, i3 });
#endif
    }

    /** Bins 2 size - k of a + i b for k = 1 .. size - 1, in the interleaved spectrum bins:
        conj (a_k) + i conj (b_k), from a's and b's bins k in split form. Four bins at a time,
        reversed in registers; size is a multiple of 4.
    */
    void mirrorPair (const float* aRe, const float* aIm, const float* bRe, const float* bIm, int size, float* bins) noexcept
    {
        using V = VectorOf<4>::type;
        using U = VectorOf<4>::unaligned;
        int k = 1;

        for (; k + 4 < size; k += 4)
        {
            const V re = *(const U*) (aRe + k) + *(const U*) (bIm + k);
            const V im = *(const U*) (bRe + k) - *(const U*) (aIm + k);

            // Bin 2 size - k - 3 comes first in memory.
            auto* destination = bins + 4 * size - 2 * (k + 3);
            *(U*) destination = shuffle<3, 7, 2, 6> (re, im);
            *(U*) (destination + 4) = shuffle<1, 5, 0, 4> (re, im);
        }

        for (; k < size; ++k)
        {
            bins[4 * size - 2 * k] = aRe[k] + bIm[k];
            bins[4 * size - 2 * k + 1] = bRe[k] - aIm[k];
        }
    }

    void multiplyAccumulateBaseline (const float* const* s, const float* h, int p, int b, float* a) noexcept
    {
        multiplyAccumulateVectors<4> (s, h, p, b, a);
    }

    [[gnu::target ("avx2,fma")]] void multiplyAccumulateAvx2 (const float* const* s, const float* h, int p, int b, float* a) noexcept
    {
        multiplyAccumulateVectors<8> (s, h, p, b, a);
    }

    [[gnu::target ("avx512f")]] void multiplyAccumulateAvx512 (const float* const* s, const float* h, int p, int b, float* a) noexcept
    {
        multiplyAccumulateVectors<16> (s, h, p, b, a);
    }

    void headConvolveBaseline (const float* w, const float* t, int taps, int n, float* out) noexcept
    {
        headConvolveVectors<4> (w, t, taps, n, out);
    }

    [[gnu::target ("avx2,fma")]] void headConvolveAvx2 (const float* w, const float* t, int taps, int n, float* out) noexcept
    {
        headConvolveVectors<8> (w, t, taps, n, out);
    }

    [[gnu::target ("avx512f")]] void headConvolveAvx512 (const float* w, const float* t, int taps, int n, float* out) noexcept
    {
        headConvolveVectors<16> (w, t, taps, n, out);
    }
} // namespace

//==============================================================================
PartitionedConvolver::Kernels::Kernels (const float* data, int numKernelsToUse, int lengthToUse)
    : numKernels (numKernelsToUse)
    , length (lengthToUse)
    , headSize (std::min (maxHeadSize, lengthToUse))
    , level (Simd::current())
    , head ((size_t) (numKernels * headSize))
{
    for (int k = 0; k < numKernels; ++k)
        for (int q = 0; q < headSize; ++q)
            head.data()[k * headSize + q] = data[(size_t) k * (size_t) length + (size_t) (headSize - 1 - q)];

    for (int offset = headSize, size = headSize; offset < length; size *= growth)
    {
        auto end = size * growth <= largestPartition ? std::min (length, size * growth) : length;

        // Larger partitions pay for their own inverse transforms only when there are a few of
        // them; for fewer, this segment's partitions run to the end of the kernel instead.
        if ((length - end) / (size * growth) < minPartitionsOfNextSize)
            end = length;

        auto& segment = segments.emplace_back();
        segment.partitionSize = size;
        segment.offset = offset;
        segment.numPartitions = (end - offset) / size;
        offset = end;
    }

    // The first segment also holds the head as its partition 0: a chunk that arrives whole runs
    // it in the frequency domain, and only chunks cut by the host's blocks take the direct form.
    if (! segments.empty())
    {
        segments.front().offset = 0;
        ++segments.front().numPartitions;
    }

    for (auto& segment : segments)
    {
        const auto size = segment.partitionSize;
        segment.fft = std::make_unique<RealFft> (2 * size, level != Simd::baseline);
        segment.spectra = AlignedFloats ((size_t) (numKernels * segment.numPartitions * 2 * size));

        AlignedFloats in ((size_t) (2 * size)), transformed ((size_t) (2 * size + 2));

        // The inverse transform is unscaled; its factor 1 / (2 size) is folded in here.
        const auto scale = 1.0f / (float) (2 * size);

        for (int k = 0; k < numKernels; ++k)
            for (int j = 0; j < segment.numPartitions; ++j)
            {
                const auto* taps = data + (size_t) k * (size_t) length + (size_t) (segment.offset + j * size);

                for (int i = 0; i < size; ++i)
                    in.data()[i] = taps[i] * scale;

                segment.fft->forward (in.data(), transformed.data());
                pack (transformed.data(), size, segment.spectra.data() + (size_t) (k * segment.numPartitions + j) * (size_t) (2 * size));
            }
    }
}

//==============================================================================
void PartitionedConvolver::prepare (std::shared_ptr<const Kernels> kernelsToUse)
{
    kernels = std::move (kernelsToUse);
    const auto& k = *kernels;

    int largest = k.headSize, furthest = k.headSize, mostPartitions = 0;

    for (auto& segment : k.segments)
    {
        largest = std::max (largest, segment.partitionSize);
        furthest = std::max (furthest, segment.offset);
        mostPartitions = std::max (mostPartitions, segment.numPartitions);
    }

    const auto inputRingSize = juce::nextPowerOfTwo (2 * largest);
    inputMask = inputRingSize - 1;
    outputRingSize = juce::nextPowerOfTwo (furthest + largest);
    outputMask = outputRingSize - 1;

    for (auto& ring : inputRing)
        ring = AlignedFloats ((size_t) inputRingSize);

    outputRing = AlignedFloats ((size_t) (2 * k.numKernels * outputRingSize));
    window = AlignedFloats ((size_t) (2 * k.headSize));
    transformIn = AlignedFloats ((size_t) (2 * largest));
    transformOut = AlignedFloats ((size_t) (4 * largest));
    accumulator = AlignedFloats ((size_t) (8 * largest));
    spectrum = AlignedFloats ((size_t) (4 * largest));
    slotPointers.assign ((size_t) mostPartitions, nullptr);

    segmentStates.clear();
    segmentStates.resize (k.segments.size());

    for (size_t s = 0; s < k.segments.size(); ++s)
    {
        const auto& segment = k.segments[s];
        segmentStates[s].delayLine = AlignedFloats ((size_t) (segment.numPartitions * 4 * segment.partitionSize));
    }

    switch (k.level)
    {
        case Simd::avx512:
            multiplyAccumulate = multiplyAccumulateAvx512;
            headConvolve = headConvolveAvx512;
            break;
        case Simd::avx2:
            multiplyAccumulate = multiplyAccumulateAvx2;
            headConvolve = headConvolveAvx2;
            break;
        case Simd::baseline:
            multiplyAccumulate = multiplyAccumulateBaseline;
            headConvolve = headConvolveBaseline;
            break;
    }

    reset();
}

void PartitionedConvolver::reset() noexcept
{
    for (auto& ring : inputRing)
        ring.clear();

    outputRing.clear();

    for (auto& state : segmentStates)
    {
        state.delayLine.clear();
        state.newest = 0;
    }

    time = 0;
}

void PartitionedConvolver::process (const float* inL, const float* inR, int n, juce::AudioBuffer<float>* outputs) noexcept
{
    // Chunks end where the smallest partition does, so that every segment that is due runs
    // before the samples after it are needed.
    const auto headSize = kernels->headSize;

    for (int offset = 0; offset < n;)
    {
        const auto m = std::min (n - offset, headSize - (int) (time % (juce::uint64) headSize));
        processChunk (inL + offset, inR + offset, m, outputs, offset);
        offset += m;
    }
}

void PartitionedConvolver::processChunk (const float* inL, const float* inR, int n, juce::AudioBuffer<float>* outputs, int offset) noexcept
{
    const auto& k = *kernels;
    const auto headSize = k.headSize;
    const float* inputs[]{ inL, inR };
    const auto at = (int) (time & (juce::uint64) inputMask);

    // A chunk of the full head size starts on a boundary and completes in this call, so the
    // first segment runs right after it with all its partitions and delivers the chunk at once.
    // A chunk that comes in pieces runs partition 0 in direct form on each piece; the first
    // segment's other partitions reach it through the output ring, added as the chunk begins.
    const bool whole = n == headSize && ! k.segments.empty();

    if (! whole && ! k.segments.empty() && time % (juce::uint64) headSize == 0)
        convolveSegment (0, 1);

    for (int c = 0; c < 2; ++c)
    {
        // A chunk never crosses the end of the ring: both are multiples of the head size.
        std::memcpy (inputRing[c].data() + at, inputs[c], (size_t) n * sizeof (float));

        if (whole)
            continue;

        copyFromRing (inputRing[c].data(), inputMask, time - (juce::uint64) (headSize - 1), headSize - 1 + n, window.data());

        for (int kernel = 0; kernel < k.numKernels; ++kernel)
            headConvolve (window.data(), k.head.data() + kernel * headSize, headSize, n, outputs[kernel].getWritePointer (c, offset));
    }

    const auto due = (int) (time & (juce::uint64) outputMask);
    time += (juce::uint64) n;

    for (size_t s = 0; s < k.segments.size(); ++s)
    {
        if (time % (juce::uint64) k.segments[s].partitionSize == 0)
        {
            transformInput (s);

            if (s > 0 || whole)
                convolveSegment (s, 0);
        }
    }

    for (int row = 0; row < 2 * k.numKernels; ++row)
    {
        auto* out = outputs[row / 2].getWritePointer (row % 2, offset);
        auto* pending = outputRing.data() + (size_t) row * (size_t) outputRingSize + (size_t) due;

        if (whole)
            std::memcpy (out, pending, (size_t) n * sizeof (float));
        else
            for (int i = 0; i < n; ++i)
                out[i] += pending[i];

        std::memset (pending, 0, (size_t) n * sizeof (float));
    }
}

void PartitionedConvolver::transformInput (size_t index) noexcept
{
    const auto& segment = kernels->segments[index];
    auto& state = segmentStates[index];
    const auto size = segment.partitionSize;

    state.newest = (state.newest + 1) % segment.numPartitions;
    auto* slot = state.delayLine.data() + (size_t) state.newest * (size_t) (4 * size);

    for (int c = 0; c < 2; ++c)
    {
        copyFromRing (inputRing[c].data(), inputMask, time - (juce::uint64) (2 * size), 2 * size, transformIn.data());
        segment.fft->forward (transformIn.data(), spectrum.data());
        pack (spectrum.data(), size, slot + 2 * c * size);
    }
}

void PartitionedConvolver::convolveSegment (size_t index, int firstPartition) noexcept
{
    const auto& segment = kernels->segments[index];
    const auto& state = segmentStates[index];
    const auto size = segment.partitionSize;
    const auto parts = segment.numPartitions;

    // Partition j meets the input of j partitions before the block that the results belong to:
    // the last `size` input samples, or with the first partition left out, the next `size`.
    for (int j = firstPartition; j < parts; ++j)
        slotPointers[(size_t) j] = state.delayLine.data() + (size_t) ((state.newest - j + firstPartition + parts) % parts) * (size_t) (4 * size);

    // The results are delayed by the segment's offset.
    const auto start = (int) ((time - (juce::uint64) size + (juce::uint64) (segment.offset + firstPartition * size)) & (juce::uint64) outputMask);

    // Two kernels' results for a channel are real, so they go back in one complex transform as
    // a + i b. Pairs are of kernels, never of channels, so that a mono input still gives both
    // channels the same arithmetic and the same bits.
    for (int first = 0; first < kernels->numKernels; first += 2)
    {
        const auto pairSize = std::min (2, kernels->numKernels - first);
        float dc[2][2] = {}, nyquist[2][2] = {};

        for (int member = 0; member < pairSize; ++member)
        {
            const auto* spectra = segment.spectra.data() + (size_t) ((first + member) * parts) * (size_t) (2 * size);
            multiplyAccumulate (slotPointers.data() + firstPartition, spectra + (size_t) firstPartition * (size_t) (2 * size), parts - firstPartition, size, accumulator.data() + member * 4 * size);

            // Bins 0 and Nyquist are real and share a slot, which the complex product mixed;
            // they are summed again apart.
            for (int c = 0; c < 2; ++c)
                for (int j = firstPartition; j < parts; ++j)
                {
                    const auto* x = slotPointers[(size_t) j] + 2 * c * size;
                    const auto* h = spectra + (size_t) j * (size_t) (2 * size);
                    dc[member][c] += x[0] * h[0];
                    nyquist[member][c] += x[size] * h[size];
                }
        }

        if (pairSize < 2)
            std::fill (accumulator.data() + 4 * size, accumulator.data() + 8 * size, 0.0f);

        for (int c = 0; c < 2; ++c)
        {
            const auto* aRe = accumulator.data() + 2 * c * size;
            const auto* aIm = aRe + size;
            const auto* bRe = aRe + 4 * size;
            const auto* bIm = bRe + size;
            auto* bins = spectrum.data();

            // Bin k of a + i b, and bin 2 size - k from the conjugate symmetry of real signals.
            for (int k = 0; k < size; ++k)
            {
                bins[2 * k] = aRe[k] - bIm[k];
                bins[2 * k + 1] = aIm[k] + bRe[k];
            }

            mirrorPair (aRe, aIm, bRe, bIm, size, bins);

            bins[0] = dc[0][c];
            bins[1] = dc[1][c];
            bins[2 * size] = nyquist[0][c];
            bins[2 * size + 1] = nyquist[1][c];

            segment.fft->inversePair (bins, transformOut.data());

            const auto* result = transformOut.data() + 2 * size;

            for (int member = 0; member < pairSize; ++member)
            {
                auto* pending = outputRing.data() + (size_t) (2 * (first + member) + c) * (size_t) outputRingSize + (size_t) start;

                for (int i = 0; i < size; ++i)
                    pending[i] += result[2 * i + member];
            }
        }
    }
}
