#include "TarnwickProcessor.h"

#include "ApplicationData.h"
#include "FactoryPresets.h"
#include "StateXml.h"

namespace
{
    const juce::Identifier presetNameId ("presetName");
} // namespace

juce::File TarnwickProcessor::presetFolder()
{
    return userApplicationDataFolder().getChildFile ("Velmora").getChildFile ("Tarnwick").getChildFile ("Presets");
}

juce::String TarnwickProcessor::getPresetName() const
{
    return parameters.state.getProperty (presetNameId, "Init").toString();
}

bool TarnwickProcessor::savePreset (const juce::String& name)
{
    // The name goes in first so that the file, the state and the clean reference all carry it.
    parameters.state.setProperty (presetNameId, name, nullptr);

    const auto folder = presetFolder();
    const auto xml = getFullState().createXml();

    if (folder.createDirectory().failed() || xml == nullptr)
        return false;

    // writeTo goes through a temporary file, so a failed write leaves an existing preset intact.
    if (! xml->writeTo (folder.getChildFile (juce::File::createLegalFileName (name) + ".tkpreset")))
        return false;

    markClean();
    return true;
}

void TarnwickProcessor::loadPresetFile (const juce::File& file)
{
    // Preset files travel between users, so they are read as guardedly as a host's project. The
    // name comes from the file, never from the document: a renamed file shows its new name.
    if (const auto xml = StateXml::parseFile (file))
        applyPreset (*xml, file.getFileNameWithoutExtension());
}

void TarnwickProcessor::applyPreset (const juce::XmlElement& preset, const juce::String& name)
{
    applyState (juce::ValueTree::fromXml (preset));
    parameters.state.setProperty (presetNameId, name, nullptr);
    markClean();
}

void TarnwickProcessor::loadFactoryPreset (int index)
{
    const auto& presets = factoryPresets();

    if ((size_t) index >= presets.size())
        return;

    const auto& [name, resourceName] = presets[(size_t) index];
    int size = 0;
    const auto* data = findEmbeddedResource (resourceName, size);
    const auto text = data != nullptr && size != 0 ? juce::String::fromUTF8 (data, size) : juce::String();

    if (const auto xml = juce::parseXML (text))
        applyPreset (*xml, name);
}
