#pragma once

#include <juce_core/juce_core.h>

/** The user's application-data folder, in which the plug-in keeps its user-wide files; an empty
    File when the system cannot name one.
*/
juce::File userApplicationDataFolder();
