#include "FuzzSupport.h"

// Whatever a host hands back (a project from another version, a damaged file) must be taken or
// ignored, never crash or hang.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = FuzzSupport::processor();
    processor.setStateInformation (data, (int) size);
    FuzzSupport::requireStableSave (processor);
    return 0;
}
