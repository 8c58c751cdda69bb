#include "host/HostCommands.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    // JUCE's VST3 hosting needs a message manager. Only `screenshot` opens a window, with the window
    // system's own calls, so the other commands need no display.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::MemoryOutputStream out, err;
    const auto exitCode = runHostCommand (args, out, err);

    std::cout << out.toString() << std::flush;
    std::cerr << err.toString() << std::flush;
    return exitCode;
}
