#include "TarnwickProcessor.h"

juce::ValueTree TarnwickProcessor::getFullState()
{
    return parameters.copyState();
}

void TarnwickProcessor::markClean()
{
    referenceSnapshot = getFullState();
}

void TarnwickProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
}

void TarnwickProcessor::setStateInformation (const void*, int) {}
