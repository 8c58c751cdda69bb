#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** Runs one command line of the TarnwickHost tool (without the program name), writing its output
    to `out` and a one-line message to `err` on failure. Returns the process exit code.
*/
int runHostCommand (const juce::StringArray& args, juce::OutputStream& out, juce::OutputStream& err);

/** What `info` reports about a bundle, as the tree that its --json form prints. */
juce::Result describePlugin (const juce::File& bundle, double sampleRate, int blockSize, juce::var& description);

/** The signal that `render` feeds the plug-in when given no input file. */
juce::AudioBuffer<float> makeTestSignal (int numChannels, double sampleRate, double seconds);
