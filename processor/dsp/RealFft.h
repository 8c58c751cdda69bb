#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Floats on a 64-byte boundary, zeroed when allocated: every vector kernel and FFTW's SIMD
    codelets can load them aligned.
*/
class AlignedFloats
{
public:
    AlignedFloats() = default;
    explicit AlignedFloats (size_t size);

    float* data() noexcept { return storage.get(); }
    const float* data() const noexcept { return storage.get(); }
    size_t size() const noexcept { return count; }
    void clear() noexcept;

private:
    struct Free
    {
        void operator() (float*) const noexcept;
    };

    std::unique_ptr<float, Free> storage;
    size_t count = 0;
};

//==============================================================================
/** A real FFT of one size on FFTW. A spectrum holds bins 0 .. size / 2 as interleaved real and
    imaginary parts, size + 2 floats. Unscaled in both directions.

    Planning happens in the constructor, under a lock that every instance shares (FFTW's planner
    is not thread-safe), with FFTW_ESTIMATE so that it takes no measurable time. The transforms
    themselves are safe to run from any thread without a lock and allocate nothing. Every array
    passed to them must be 64-byte aligned, as AlignedFloats is.
*/
class RealFft
{
public:
    /** Plans both directions; with vectors false FFTW keeps to its scalar code. */
    RealFft (int size, bool vectors);
    ~RealFft();

    int getSize() const noexcept { return size; }

    /** in: size samples; spectrum: size + 2 floats. */
    void forward (const float* in, float* spectrum) const noexcept;

    /** spectrum (overwritten): size + 2 floats; out: size samples. */
    void inverse (float* spectrum, float* out) const noexcept;

    /** The inverses of two real signals' spectra A and B at once, as one complex transform.
        spectrum (overwritten): all size bins of A + i B, interleaved, 2 size floats; out: 2 size
        floats, the samples of A in the real parts and those of B in the imaginary parts.
    */
    void inversePair (float* spectrum, float* out) const noexcept;

private:
    int size;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
    void* inversePairPlan = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RealFft)
};
