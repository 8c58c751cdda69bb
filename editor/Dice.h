#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace panel
{
    /** The randomiser's button: a die in the skin colour showing the face of the last throw. */
    class Dice : public juce::Button
    {
    public:
        Dice();

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        /** The (column, row) pips on a 3 x 3 grid of each face; entry 0 is empty. */
        static const std::vector<std::vector<juce::Point<int>>>& pipPatterns();

        int face = 5;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dice)
    };
} // namespace panel
