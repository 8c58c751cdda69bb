#pragma once

#include "HostFocus.h"
#include "TarnwickPanel.h"

class TarnwickProcessor;

/** The plug-in's window: one panel laid out at 960 x 600 and scaled as a whole to fit the window,
    centred in the background colour where a host imposes a size off its aspect ratio. The last width
    lives on in the processor, so the next view opens at the same size.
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
    static constexpr int minimumWidth = designWidth * 3 / 5;
    static constexpr int maximumWidth = designWidth * 2;

    TarnwickProcessor& processorRef;
    TarnwickPanel panel;

private:
    HostFocus hostFocus{ *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnwickEditor)
};
