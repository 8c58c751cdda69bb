#include "ApplicationData.h"

#if JUCE_WINDOWS
#include <windows.h>

#include <shlobj.h>
#endif

juce::File userApplicationDataFolder()
{
#if JUCE_WINDOWS
    // The roaming profile's folder as the shell names it, for instance
    // C:\Users\name\AppData\Roaming; it is looked up, never created.
    WCHAR path[MAX_PATH] = {};

    if (SHGetSpecialFolderPathW (nullptr, path, CSIDL_APPDATA, FALSE))
        return juce::File (juce::String (path));

    return {};
#else
    // On Linux this is the XDG configuration folder, normally ~/.config.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#endif
}
