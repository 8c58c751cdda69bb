#include "JuceAssertions.h"
#include "ScopedApplicationData.h"
#include "x11/WindowManagerAtoms.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    JuceAssertionCheck assertions;
    int result = 0;

    {
        // The skin and the presets are user-wide files: no test may read or write the real ones.
        ScopedApplicationData applicationData;

        // Menus and message boxes open real windows, on a display that may have no window manager.
        createWindowManagerAtoms();
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    return assertions.result (result);
}
