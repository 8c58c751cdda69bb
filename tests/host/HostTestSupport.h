#pragma once

#include <gtest/gtest.h>

#include "host/PluginHost.h"
#include "host/PluginModule.h"

/** The bundle under test: the one named by $TARNWICK_BUNDLE when set, else the one this build made. */
inline juce::File bundleUnderTest()
{
    const auto named = juce::SystemStats::getEnvironmentVariable ("TARNWICK_BUNDLE", TARNWICK_BUNDLE_PATH);
    return juce::File::getCurrentWorkingDirectory().getChildFile (named);
}

/** A new instance of the plug-in under test; nullptr (with a failed expectation) if it will not load. */
inline std::unique_ptr<PluginHost> loadPlugin()
{
    juce::String error;
    auto host = PluginHost::load (bundleUnderTest(), error);
    EXPECT_NE (host, nullptr) << error.toStdString();
    return host;
}

/** The controller's parameter and program-list descriptions, read once for the whole run. */
inline const ControllerInfo& controllerInfo()
{
    static const ControllerInfo info = []
    {
        ControllerInfo result;
        juce::String error;
        auto module = PluginModule::open (bundleUnderTest(), error);
        EXPECT_NE (module, nullptr) << error.toStdString();

        if (module != nullptr)
        {
            EXPECT_TRUE (module->readController (result, error)) << error.toStdString();
        }

        return result;
    }();

    return info;
}

/** The VST3 ID that a parameter identifier must have: JUCE's string hash, masked to 31 bits. */
inline juce::int64 expectedParameterId (const char* identifier)
{
    return (juce::int64) ((juce::uint32) juce::String (identifier).hashCode() & 0x7fffffffu);
}

/** The plug-in's own blob at the start of a component state: its length, read from its header. */
inline size_t blobSize (const juce::MemoryBlock& componentState)
{
    if (componentState.getSize() < 8)
        return 0;

    return 8 + juce::ByteOrder::littleEndianInt (static_cast<const char*> (componentState.getData()) + 4) + 1;
}

inline juce::String blobText (const juce::MemoryBlock& componentState)
{
    const auto size = blobSize (componentState);
    return size > 9 && size <= componentState.getSize()
               ? juce::String::fromUTF8 (static_cast<const char*> (componentState.getData()) + 8, (int) size - 9)
               : juce::String();
}
