#include "processor/TarnwickProcessor.h"

// Whatever a host hands back must be taken or ignored, never crash, and never leave a state that
// saves into something the next restore reads differently.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static TarnwickProcessor processor;

    processor.setStateInformation (data, (int) size);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock savedAgain;
    processor.getStateInformation (savedAgain);

    if (saved != savedAgain)
        __builtin_trap();

    return 0;
}
