/*
 * Runs the Hard bank with two doubles per vector, so 32 lanes make sixteen groups.
 */
#include "HardBankKernel.h"

void HardBank::runSse2 (Lanes& bank, const float* inL, const float* inR, int n, double gain, float* const* outputs) noexcept
{
    typedef double Doubles __attribute__ ((vector_size (2 * sizeof (double))));
    // Two floats, one per double lane, for the output conversion.
    typedef float Floats __attribute__ ((vector_size (2 * sizeof (float))));
    runHardBank<Doubles, Floats> (bank, inL, inR, n, gain, outputs);
}
