#include "processor/TarnwickProcessor.h"

// A preset file is whatever lies in the user's folder: any bytes must load or be ignored.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static TarnwickProcessor processor;
    static const auto file = juce::File::createTempFile ("fuzz.tkpreset");

    file.replaceWithData (data, size);
    processor.loadPresetFile (file);

    const auto state = processor.getFullState();

    if (! state.isValid() || state.getType().toString() != "PARAMS")
        __builtin_trap();

    return 0;
}
