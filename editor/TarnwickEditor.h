#pragma once

#include "TarnwickPanel.h"

class TarnwickProcessor;

/** The plug-in's window: one panel laid out at 960 x 600 and scaled as a whole to the window's width.
    The last width lives on in the processor, so the next view opens at the same size.
*/
class TarnwickEditor : public juce::AudioProcessorEditor
{
public:
    explicit TarnwickEditor (TarnwickProcessor& processorToUse);
    ~TarnwickEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int designWidth = 960;
    static constexpr int designHeight = 600;

    TarnwickProcessor& processorRef;
    TarnwickPanel panel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnwickEditor)
};
