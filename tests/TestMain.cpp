/*
 * Initialises Google Test, runs every test inside a JUCE GUI initialiser, and lets the assertion
 * checker settle the exit code.
 */
#include "JuceAssertions.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    JuceAssertionCheck assertions;
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    return assertions.result (result);
}
