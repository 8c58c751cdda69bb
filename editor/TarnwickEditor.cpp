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
    setResizeLimits (minimumWidth, designHeight * 3 / 5, maximumWidth, designHeight * 2);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / designHeight);

    // The width comes from a saved project, which may hold anything: a window of 100000 pixels
    // is more than the renderer can allocate.
    width = width <= 0 ? designWidth : juce::jlimit (minimumWidth, maximumWidth, width);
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
    const auto width = getWidth();
    const auto height = getHeight();

    // An empty window shows nothing, and a scale of 0 has no inverse.
    if (width <= 0 || height <= 0)
        return;

    // A host may impose any size: the whole panel is shown at the largest scale that fits. At the
    // panel's aspect ratio the height is truncated (see the constructor), which leaves the window a
    // fraction of a pixel shorter than the panel; the width sets the scale there, as it always did.
    const auto heightAtRatio = (juce::int64) width * designHeight / designWidth;
    const auto scale = height < heightAtRatio ? (float) height / (float) designHeight
                                              : (float) width / (float) designWidth;

    // The panel is centred in whole pixels, so it draws exactly as it does in a window of its ratio.
    const auto left = juce::jmax (0, (width - juce::roundToInt (scale * (float) designWidth)) / 2);
    const auto top = juce::jmax (0, (height - juce::roundToInt (scale * (float) designHeight)) / 2);
    panel.setTransform (juce::AffineTransform::scale (scale).translated ((float) left, (float) top));
    processorRef.editorWidth = width;
}
