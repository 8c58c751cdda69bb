#include "RealFft.h"

#include <fftw3.h>

#include <cstring>
#include <mutex>

namespace
{
    // Constant-initialised, so it exists before any code runs, and declared before plannerRelease,
    // so that it outlives it.
    std::mutex plannerMutex;

    std::mutex& plannerLock() { return plannerMutex; }

    // Plans alive in the process, guarded by plannerLock.
    int livePlans = 0;

    // FFTW keeps its planner's tables until it is told to let them go, which it allows only when
    // no plan is left. They are kept while the module is loaded, so that a new instance plans
    // quickly; but the module links FFTW in, so a host that unloads it would lose them for good.
    struct PlannerRelease
    {
        ~PlannerRelease()
        {
            const std::lock_guard<std::mutex> lock (plannerLock());

            if (livePlans == 0)
                fftwf_cleanup();
        }
    } plannerRelease;
} // namespace

AlignedFloats::AlignedFloats (size_t size)
    : storage (fftwf_alloc_real (size))
    , count (size)
{
    if (storage == nullptr)
        throw std::bad_alloc();

    clear();
}

void AlignedFloats::clear() noexcept
{
    if (count > 0)
        std::memset (storage.get(), 0, count * sizeof (float));
}

void AlignedFloats::Free::operator() (float* p) const noexcept
{
    fftwf_free (p);
}

//==============================================================================
RealFft::RealFft (int sizeToUse, bool vectors)
    : size (sizeToUse)
{
    // FFTW_ESTIMATE leaves the arrays alone while planning; they only set the alignment that
    // the plans expect, which every AlignedFloats shares.
    AlignedFloats samples ((size_t) size), spectrum ((size_t) size + 2), pairIn ((size_t) (2 * size)), pairOut ((size_t) (2 * size));
    auto* bins = reinterpret_cast<fftwf_complex*> (spectrum.data());
    const auto flags = FFTW_ESTIMATE | (vectors ? 0u : (unsigned) FFTW_NO_SIMD);

    const std::lock_guard<std::mutex> lock (plannerLock());
    forwardPlan = fftwf_plan_dft_r2c_1d (size, samples.data(), bins, flags);
    inversePlan = fftwf_plan_dft_c2r_1d (size, bins, samples.data(), flags | FFTW_DESTROY_INPUT);
    inversePairPlan = fftwf_plan_dft_1d (size, reinterpret_cast<fftwf_complex*> (pairIn.data()), reinterpret_cast<fftwf_complex*> (pairOut.data()), FFTW_BACKWARD, flags | FFTW_DESTROY_INPUT);
    jassert (forwardPlan != nullptr && inversePlan != nullptr && inversePairPlan != nullptr);
    ++livePlans;
}

RealFft::~RealFft()
{
    const std::lock_guard<std::mutex> lock (plannerLock());
    fftwf_destroy_plan ((fftwf_plan) forwardPlan);
    fftwf_destroy_plan ((fftwf_plan) inversePlan);
    fftwf_destroy_plan ((fftwf_plan) inversePairPlan);
    --livePlans;
}

void RealFft::forward (const float* in, float* spectrum) const noexcept
{
    fftwf_execute_dft_r2c ((fftwf_plan) forwardPlan, const_cast<float*> (in), reinterpret_cast<fftwf_complex*> (spectrum));
}

void RealFft::inverse (float* spectrum, float* out) const noexcept
{
    fftwf_execute_dft_c2r ((fftwf_plan) inversePlan, reinterpret_cast<fftwf_complex*> (spectrum), out);
}

void RealFft::inversePair (float* spectrum, float* out) const noexcept
{
    fftwf_execute_dft ((fftwf_plan) inversePairPlan, reinterpret_cast<fftwf_complex*> (spectrum), reinterpret_cast<fftwf_complex*> (out));
}
