#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/** The factory presets compiled into the module: (display name, resource name) pairs. */
using FactoryPresetList = std::vector<std::pair<juce::String, const char*>>;

/** Every factory preset, in natural order of the display names. Built on first use; read-only after. */
const FactoryPresetList& factoryPresets();

/** The display names of factoryPresets(), in the same order. */
const juce::StringArray& factoryPresetNames();

/** The bytes and size of an embedded resource; null and a size of 0 when the name is null, empty
    or names no resource.
*/
const char* findEmbeddedResource (const char* resourceName, int& size);
