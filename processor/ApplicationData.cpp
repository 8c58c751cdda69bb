#include "ApplicationData.h"

juce::File userApplicationDataFolder()
{
    // On Linux this is the XDG configuration folder, normally ~/.config.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
