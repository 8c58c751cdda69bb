/*
 * Turns the compiled-in resources into the factory preset list, each display name being its file
 * name minus the last extension, sorted in natural order. The list and the name list are each
 * built once, on first call, into a function-local static and only read afterwards. The names
 * mirror the list entry for entry.
 */
#include "FactoryPresets.h"

#include <BinaryData.h>

#include <algorithm>

namespace
{
    FactoryPresetList buildFactoryPresets()
    {
        FactoryPresetList presets;

        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            const juce::String file (BinaryData::originalFilenames[i]);
            // A name with no dot stays whole; "a.b.c" becomes "a.b".
            const auto dot = file.lastIndexOf (".");
            presets.emplace_back (dot < 0 ? file : file.substring (0, dot), BinaryData::namedResourceList[i]);
        }

        // The generator's index is in byte order ("Room Clean Caos" before "Room Clean"); people
        // expect a name before the longer ones that begin with it.
        std::sort (presets.begin(), presets.end(), [] (const auto& a, const auto& b)
                   { return a.first.compareNatural (b.first) < 0; });
        return presets;
    }

    juce::StringArray buildFactoryPresetNames()
    {
        juce::StringArray names;

        // Index i here is index i in factoryPresets().
        for (const auto& preset : factoryPresets())
            names.add (preset.first);

        return names;
    }
} // namespace

const FactoryPresetList& factoryPresets()
{
    static const FactoryPresetList presets = buildFactoryPresets();
    return presets;
}

const juce::StringArray& factoryPresetNames()
{
    static const juce::StringArray names = buildFactoryPresetNames();
    return names;
}

const char* findEmbeddedResource (const char* resourceName, int& size)
{
    return BinaryData::getNamedResource (resourceName, size);
}
