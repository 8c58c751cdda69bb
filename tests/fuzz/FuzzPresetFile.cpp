#include "FuzzSupport.h"

// A preset file is whatever lies in the user's folder, often sent by someone else: any bytes must
// load or be ignored.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::TemporaryFile file (".tkpreset");
    auto& processor = FuzzSupport::processor();

    file.getFile().replaceWithData (data, size);
    processor.loadPresetFile (file.getFile());
    FuzzSupport::requireStableSave (processor);
    return 0;
}
