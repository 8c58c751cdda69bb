#include "TarnwickEditor.h"

#include "processor/TarnwickProcessor.h"

TarnwickEditor::TarnwickEditor (TarnwickProcessor& processorToUse)
    : AudioProcessorEditor (processorToUse)
    , processorRef (processorToUse)
    , panel (processorToUse)
{
    // Read before anything sizes the editor: every resize stores the current width.
    auto width = processorRef.editorWidth;

    addAndMakeVisible (panel);

    // The panel paints every pixel of the window, so nothing behind the editor (the plug-in client's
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

void TarnwickEditor::resized()
{
    const auto scale = (float) getWidth() / (float) designWidth;
    panel.setTransform (juce::AffineTransform::scale (scale));
    processorRef.editorWidth = getWidth();
}
