/*
 * Runs the Hard bank with four doubles per vector, so 32 lanes make eight groups.
 */
#include "HardBankKernel.h"

void HardBank::runAvx2 (Lanes& bank, const float* inL, const float* inR, int n, double gain, float* const* outputs) noexcept
{
    typedef double Doubles __attribute__ ((vector_size (4 * sizeof (double))));
    // Floats match the doubles' lane count for the output conversion.
    typedef float Floats __attribute__ ((vector_size (4 * sizeof (float))));
    runHardBank<Doubles, Floats> (bank, inL, inR, n, gain, outputs);
}
