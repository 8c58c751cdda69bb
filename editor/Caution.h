#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace panel
{
    /** The warning sign shown while tonal and release are both on. */
    class Caution : public juce::Component,
                    public juce::SettableTooltipClient
    {
    public:
        Caution() = default;

        void paint (juce::Graphics& g) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Caution)
    };
} // namespace panel
