#include "TarnwickEditor.h"

#include "Palette.h"
#include "processor/TarnwickProcessor.h"

TarnwickEditor::TarnwickEditor (TarnwickProcessor& processorToUse)
    : AudioProcessorEditor (processorToUse)
    , processorRef (processorToUse)
    , panel (processorToUse)
{
    // Read before anything sizes the editor: every resize stores the current width.
    auto width = processorRef.editorWidth;

    addAndMakeVisible (panel);

    // The editor paints every pixel that the panel leaves, so nothing behind it (the plug-in client's
    // own component fills black) need be painted first.
    setOpaque (true);
    setResizable (true, true);
    setResizeLimits (designWidth * 3 / 5, designHeight * 3 / 5, designWidth * 2, designHeight * 2);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / designHeight);

    if (width <= 0)
        width = designWidth;

    setSize (width, width * designHeight / designWidth);
}

TarnwickEditor::~TarnwickEditor() = default;

void TarnwickEditor::paint (juce::Graphics& g)
{
    // JUCE does not clip a transformed child out of its parent's paint, so the pixels that the scaled
    // panel covers completely are left out here: the band view repaints thirty times a second.
    // The panel's edges fall between pixels at most scales and are blended over this background.
    const auto covered = panel.getLocalBounds().toFloat().transformedBy (panel.getTransform());
    g.excludeClipRegion (juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (covered.getX()),
                                                                   (int) std::ceil (covered.getY()),
                                                                   (int) std::floor (covered.getRight()),
                                                                   (int) std::floor (covered.getBottom())));
    g.fillAll (Palette::background);
}

void TarnwickEditor::resized()
{
    const auto scale = (float) getWidth() / (float) designWidth;
    panel.setTransform (juce::AffineTransform::scale (scale));
    processorRef.editorWidth = getWidth();
}
