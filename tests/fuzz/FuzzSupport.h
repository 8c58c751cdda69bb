#pragma once

#include "processor/TarnwickProcessor.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace FuzzSupport
{
    /** One instance for every input: building one (parameters, filter banks, the convolution
        loader thread) costs far more than an input.
    */
    inline TarnwickProcessor& processor()
    {
        // Never destroyed: libFuzzer leaves through exit(), where JUCE's shutdown would run after
        // the function-local statics that it uses are gone.
        static auto* instance = []
        {
            juce::initialiseJuce_GUI();
            return new TarnwickProcessor();
        }();

        return *instance;
    }

    /** Whatever an input left in the instance must save into a blob that restores to exactly that
        state: otherwise a project saved after loading it would reopen differently.
    */
    inline void requireStableSave (TarnwickProcessor& instance)
    {
        juce::MemoryBlock saved, savedAgain;
        instance.getStateInformation (saved);
        instance.setStateInformation (saved.getData(), (int) saved.getSize());
        instance.getStateInformation (savedAgain);

        if (saved != savedAgain)
            __builtin_trap();
    }
} // namespace FuzzSupport
