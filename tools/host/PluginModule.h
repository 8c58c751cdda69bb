#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace Steinberg
{
    class IPluginFactory;
}

struct ConnectedInstance;

/** The factory's own data (PFactoryInfo). */
struct FactoryInfo
{
    juce::String vendor, url, email;
    int flags = 0;
};

/** One class the factory lists (PClassInfo2, or PClassInfo where the factory offers no more). */
struct ClassInfo
{
    juce::String cid, category, name, vendor, version, sdkVersion, subCategories;
    juce::int64 classFlags = 0;
    int cardinality = 0;
};

/** A parameter exactly as the edit controller describes it (Vst::ParameterInfo). */
struct ParameterInfo
{
    juce::int64 id = 0;
    juce::String title, shortTitle, units;
    int stepCount = 0;
    double defaultNormalised = 0.0;
    int unitId = 0;
    int flags = 0;
};

/** One program list of the controller's unit info, with its program names. */
struct ProgramList
{
    int id = 0;
    juce::String name;
    juce::StringArray programs;
};

struct ControllerInfo
{
    std::vector<ParameterInfo> parameters;
    std::vector<ProgramList> programLists;
};

/** A VST3 module opened through the SDK's interfaces alone, for what JUCE's hosting keeps to itself:
    the factory's class data and the controller's raw parameter and program-list descriptions.
*/
class PluginModule
{
public:
    /** Loads the bundle's module binary and enters it; nullptr, with a message, when that fails. */
    static std::unique_ptr<PluginModule> open (const juce::File& bundle, juce::String& error);
    ~PluginModule();

    FactoryInfo getFactoryInfo() const;
    std::vector<ClassInfo> getClasses() const;

    /** The audio component and its controller, initialised and connected; nullptr, with a message,
        when that fails.
    */
    std::unique_ptr<ConnectedInstance> createInstance (juce::String& error) const;

    /** Creates the audio component and its controller, connects them as a host does, reads the
        controller's parameters and program lists, and tears both down again.
    */
    bool readController (ControllerInfo& info, juce::String& error) const;

    /** The module binary inside a bundle (a plain file is taken as the binary itself). */
    static juce::File binaryOf (const juce::File& bundle);

    /** What JUCE's VST3 hosting wants to be given for a bundle. */
    static juce::File hostingPathOf (const juce::File& bundle);

private:
    PluginModule() = default;

    juce::DynamicLibrary library;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginModule)
};
