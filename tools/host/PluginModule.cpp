/*
 * Loads a VST3 module by hand, without JUCE, to inspect what its factory declares and to create a
 * component and controller pair the way the VST3 model expects. PluginModule opens the binary,
 * calls the platform entry point, holds the factory, and undoes these steps in reverse order when
 * destroyed. ConnectedInstance initialises the audio component, finds or creates its edit
 * controller, and connects the two through their connection points; its destructor disconnects and
 * terminates only what was set up. readController builds such a pair only for the length of the
 * call, reading parameter and program-list info from the controller.
 */
#include "PluginModule.h"

#include "ConnectedInstance.h"

using namespace Steinberg;

namespace
{
   #if JUCE_WINDOWS
    using EntryFunction = bool (PLUGIN_API*) ();
    // Windows modules export an entry taking no arguments; elsewhere the entry receives the
    // library's native handle.
    constexpr const char* entryName = "InitDll";
    constexpr const char* exitName = "ExitDll";
   #else
    using EntryFunction = bool (PLUGIN_API*) (void*);
    constexpr const char* entryName = "ModuleEntry";
    constexpr const char* exitName = "ModuleExit";
   #endif

    using ExitFunction = bool (PLUGIN_API*) ();

    juce::String cidText (const TUID cid)
    {
        // Writes the 16 bytes of the ID as 32 upper-case hex digits with no separators.
        return juce::String::toHexString (cid, (int) sizeof (TUID), 0).toUpperCase();
    }

    template <typename Interface>
    IPtr<Interface> createInstance (IPluginFactory& factory, const TUID cid)
    {
        Interface* instance = nullptr;

        // The factory fills instance only on success; anything else gives an empty pointer.
        if (factory.createInstance (cid, Interface::iid, reinterpret_cast<void**> (&instance)) != kResultOk)
            return {};

        // owned () takes over the reference that the factory returned, so the IPtr releases it
        // without adding another.
        return owned (instance);
    }

    std::vector<ProgramList> readProgramLists (Vst::IEditController& controller)
    {
        std::vector<ProgramList> lists;
        FUnknownPtr<Vst::IUnitInfo> units (&controller);

        // IUnitInfo is optional, so a controller without it has no program lists.
        if (units == nullptr)
            return lists;

        for (int32 i = 0; i < units->getProgramListCount(); ++i)
        {
            Vst::ProgramListInfo info {};

            // A list whose info cannot be read is skipped, so the result may hold fewer lists than
            // the count.
            if (units->getProgramListInfo (i, info) != kResultOk)
                continue;

            ProgramList list;
            list.id = (int) info.id;
            list.name = Vst3Text::from (info.name);

            for (int32 program = 0; program < info.programCount; ++program)
            {
                Vst::String128 name {};
                // The result is not checked, so a name that cannot be read is left empty.
                units->getProgramName (info.id, program, name);
                list.programs.add (Vst3Text::from (name));
            }

            lists.push_back (list);
        }

        return lists;
    }
} // namespace

//==============================================================================
std::unique_ptr<ConnectedInstance> ConnectedInstance::create (IPluginFactory& factory, juce::String& error)
{
    PClassInfo audioClass {};
    bool found = false;

    // Stops at the first class whose category is the audio-effect one; classes after it are never
    // read.
    for (int32 i = 0; i < factory.countClasses() && ! found; ++i)
        found = factory.getClassInfo (i, &audioClass) == kResultOk && juce::String (audioClass.category) == kVstAudioEffectClass;

    if (! found)
    {
        error = "the factory lists no \"" kVstAudioEffectClass "\"";
        return {};
    }

    auto pair = std::make_unique<ConnectedInstance>();
    pair->component = createInstance<Vst::IComponent> (factory, audioClass.cid);
    // Recorded so that the destructor terminates only a component that initialised; the early
    // returns below rely on it.
    pair->componentInitialised = pair->component != nullptr && pair->component->initialize (&pair->host) == kResultOk;

    if (! pair->componentInitialised)
    {
        error = "cannot create and initialise the audio component";
        return {};
    }

    // A component may be its own controller; otherwise the host creates the class it names.
    pair->controller = FUnknownPtr<Vst::IEditController> (pair->component);

    if (pair->controller == nullptr)
    {
        TUID controllerCid {};

        if (pair->component->getControllerClassId (controllerCid) == kResultOk)
            pair->controller = createInstance<Vst::IEditController> (factory, controllerCid);

        pair->controllerInitialised = pair->controller != nullptr && pair->controller->initialize (&pair->host) == kResultOk;

        if (! pair->controllerInitialised)
        {
            error = "cannot create and initialise the edit controller";
            return {};
        }

        pair->componentPoint = FUnknownPtr<Vst::IConnectionPoint> (pair->component);
        pair->controllerPoint = FUnknownPtr<Vst::IConnectionPoint> (pair->controller);

        // Connecting is done only when both sides offer a connection point, and always in both
        // directions.
        if (pair->componentPoint != nullptr && pair->controllerPoint != nullptr)
        {
            pair->componentPoint->connect (pair->controllerPoint);
            pair->controllerPoint->connect (pair->componentPoint);
        }
    }

    return pair;
}

ConnectedInstance::~ConnectedInstance()
{
    // Disconnects first, then terminates the controller before the component, the reverse of the
    // order of set-up.
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }

    if (controllerInitialised)
        controller->terminate();

    if (componentInitialised)
        component->terminate();
}

//==============================================================================
juce::File PluginModule::binaryOf (const juce::File& bundle)
{
    // A plain file is taken as the binary itself.
    if (! bundle.isDirectory())
        return bundle;

   #if JUCE_WINDOWS
    // On Windows the binary inside the bundle keeps the bundle's full name, extension included.
    return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
   #else
    // Elsewhere the extension becomes .so: Foo.vst3 gives Contents/x86_64-linux/Foo.so.
    return bundle.getChildFile ("Contents").getChildFile ("x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
   #endif
}

juce::File PluginModule::hostingPathOf (const juce::File& bundle)
{
    // JUCE 7.0.5 finds the binary inside a bundle itself on Linux, but on Windows hands the path it
    // is given straight to LoadLibrary.
   #if JUCE_WINDOWS
    return binaryOf (bundle);
   #else
    return bundle;
   #endif
}

std::unique_ptr<PluginModule> PluginModule::open (const juce::File& bundle, juce::String& error)
{
    const auto binary = binaryOf (bundle);
    std::unique_ptr<PluginModule> module (new PluginModule());

    if (! binary.existsAsFile() || ! module->library.open (binary.getFullPathName()))
    {
        error = "cannot load the VST3 module " + binary.getFullPathName();
        return {};
    }

    // A module without the entry point is still used; the entry is then never called, and exit is
    // never called either.
    if (auto entry = reinterpret_cast<EntryFunction> (module->library.getFunction (entryName)))
    {
       #if JUCE_WINDOWS
        module->entered = entry();
       #else
        module->entered = entry (module->library.getNativeHandle());
       #endif

        // On failure the module is destroyed; because the entry did not succeed, its exit is not
        // called.
        if (! module->entered)
        {
            error = juce::String (entryName) + " of " + binary.getFullPathName() + " failed";
            return {};
        }
    }

    // GetPluginFactory is required; without it, or with a null factory, opening fails.
    if (auto getFactory = reinterpret_cast<GetFactoryProc> (module->library.getFunction ("GetPluginFactory")))
        module->factory = getFactory();

    if (module->factory == nullptr)
    {
        error = binary.getFullPathName() + " has no VST3 plug-in factory";
        return {};
    }

    return module;
}

PluginModule::~PluginModule()
{
    // The factory is released before the exit call and before the library is unloaded, while its
    // code is still mapped.
    if (factory != nullptr)
        factory->release();

    if (entered)
        if (auto exit = reinterpret_cast<ExitFunction> (library.getFunction (exitName)))
            exit();

    library.close();
}

//==============================================================================
FactoryInfo PluginModule::getFactoryInfo() const
{
    PFactoryInfo info {};
    FactoryInfo result;

    // If the factory cannot report its info, the default FactoryInfo is returned.
    if (factory->getFactoryInfo (&info) == kResultOk)
    {
        result.vendor = Vst3Text::from (info.vendor);
        result.url = Vst3Text::from (info.url);
        result.email = Vst3Text::from (info.email);
        result.flags = (int) info.flags;
    }

    return result;
}

std::vector<ClassInfo> PluginModule::getClasses() const
{
    std::vector<ClassInfo> classes;
    FUnknownPtr<IPluginFactory2> factory2 (factory);

    // Prefers the richer PClassInfo2 and falls back to PClassInfo, which fills only the ID,
    // category, name and cardinality; a class giving neither is skipped, so positions in the list
    // need not match factory indices.
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        ClassInfo result;
        PClassInfo2 info2 {};
        PClassInfo info {};

        if (factory2 != nullptr && factory2->getClassInfo2 (i, &info2) == kResultOk)
        {
            result.cid = cidText (info2.cid);
            result.category = Vst3Text::from (info2.category);
            result.name = Vst3Text::from (info2.name);
            result.vendor = Vst3Text::from (info2.vendor);
            result.version = Vst3Text::from (info2.version);
            result.sdkVersion = Vst3Text::from (info2.sdkVersion);
            result.subCategories = Vst3Text::from (info2.subCategories);
            result.classFlags = (juce::int64) info2.classFlags;
            result.cardinality = (int) info2.cardinality;
        }
        else if (factory->getClassInfo (i, &info) == kResultOk)
        {
            result.cid = cidText (info.cid);
            result.category = Vst3Text::from (info.category);
            result.name = Vst3Text::from (info.name);
            result.cardinality = (int) info.cardinality;
        }
        else
        {
            continue;
        }

        classes.push_back (result);
    }

    return classes;
}

std::unique_ptr<ConnectedInstance> PluginModule::createInstance (juce::String& error) const
{
    return ConnectedInstance::create (*factory, error);
}

bool PluginModule::readController (ControllerInfo& result, juce::String& error) const
{
    // The pair lives only for this call and is disconnected and terminated when it returns.
    const auto pair = createInstance (error);

    if (pair == nullptr)
        return false;

    // Cleared first, so that on success it holds only this controller's parameters.
    result.parameters.clear();

    for (int32 i = 0; i < pair->controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};

        if (pair->controller->getParameterInfo (i, info) != kResultOk)
        {
            // Stops at the first failing parameter and returns false, leaving the parameters read
            // up to that point in result.
            error = "the controller gives no info for parameter " + juce::String (i);
            return false;
        }

        ParameterInfo parameter;
        parameter.id = (juce::int64) info.id;
        parameter.title = Vst3Text::from (info.title);
        parameter.shortTitle = Vst3Text::from (info.shortTitle);
        parameter.units = Vst3Text::from (info.units);
        parameter.stepCount = (int) info.stepCount;
        parameter.defaultNormalised = info.defaultNormalizedValue;
        parameter.unitId = (int) info.unitId;
        parameter.flags = (int) info.flags;
        result.parameters.push_back (parameter);
    }

    // Read from the same controller before the pair is torn down.
    result.programLists = readProgramLists (*pair->controller);
    return true;
}
