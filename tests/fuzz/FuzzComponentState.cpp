#include <juce_audio_processors/juce_audio_processors.h>

#include "host/Vst3Sdk.h"

// The plug-in's VST3 entry point, compiled into this program from the same client source as the
// bundle's: the bytes go through the client's own state handling, its record included.
extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

using namespace Steinberg;

namespace
{
    /** The component and its controller, created, initialised and connected as a host does; made
        once, since an instance costs far more than an input, and never taken down: libFuzzer
        leaves through exit().
    */
    struct Instance
    {
        Instance()
        {
            auto* factory = GetPluginFactory();

            for (int32 i = 0; i < factory->countClasses(); ++i)
            {
                PClassInfo info{};
                factory->getClassInfo (i, &info);

                if (juce::String (info.category) == kVstAudioEffectClass)
                    factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
            }

            component->initialize (&host);

            TUID controllerCid{};
            component->getControllerClassId (controllerCid);
            factory->createInstance (controllerCid, Vst::IEditController::iid, reinterpret_cast<void**> (&controller));
            controller->initialize (&host);

            FUnknownPtr<Vst::IConnectionPoint> componentPoint (component), controllerPoint (controller);
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }

        Vst::HostApplication host;
        Vst::IComponent* component = nullptr;
        Vst::IEditController* controller = nullptr;
    };

    juce::MemoryBlock stateOf (Vst::IComponent& component)
    {
        MemoryStream stream;
        component.getState (&stream);
        return { stream.getData(), (size_t) stream.getSize() };
    }
} // namespace

// Whatever a host hands the component and its controller as the component's state (a project of
// another version, a damaged file) is taken or ignored, never read outside its bytes; and what the
// component then writes restores to exactly itself.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Instance instance;

    MemoryStream input (const_cast<uint8_t*> (data), (TSize) size);
    instance.component->setState (&input);
    input.seek (0, IBStream::kIBSeekSet, nullptr);
    instance.controller->setComponentState (&input);

    const auto saved = stateOf (*instance.component);
    MemoryStream again (const_cast<void*> (saved.getData()), (TSize) saved.getSize());
    instance.component->setState (&again);

    if (stateOf (*instance.component) != saved)
        __builtin_trap();

    return 0;
}
