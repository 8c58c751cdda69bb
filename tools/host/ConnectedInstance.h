#pragma once

#include "Vst3Sdk.h"

#include <memory>

/** A component and its controller, created from a factory, initialised and connected as a host does,
    and taken down again in the reverse order on every path out.
*/
struct ConnectedInstance
{
    /** Creates the factory's audio component and the controller it names; nullptr, with a message,
        when that fails.
    */
    static std::unique_ptr<ConnectedInstance> create (Steinberg::IPluginFactory& factory, juce::String& error);

    ~ConnectedInstance();

    // The SDK's host context counts no references, so it lives as long as the pair by value.
    Steinberg::Vst::HostApplication host;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentPoint, controllerPoint;
    bool componentInitialised = false, controllerInitialised = false;
};
