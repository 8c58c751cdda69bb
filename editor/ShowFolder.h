#pragma once

#include <juce_core/juce_core.h>

/** Opens a folder in the system's file manager and returns at once.

    On Linux the opener runs detached from the host: nothing of it is left for the host's process to
    reap, whether a file manager opens or none is installed. The path reaches the opener as an
    argument of its own, never through a shell.
*/
void showFolder (const juce::File& folder);
