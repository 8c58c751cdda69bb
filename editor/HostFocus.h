#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps the keyboard with the host while the user is not typing into the editor.

    On Linux, JUCE's window takes the X input focus at every press of a mouse button, so after a
    click on a knob or a stroke on the band view the host's own keys (the space bar for its
    transport) would reach the plug-in's window instead. Once nothing of the editor wants the keys
    (no button held, no menu or prompt open, no text field focused), this gives the input focus back
    to the window that had it when the pointer came in, or else to the host's top-level window.
    While a menu, list or prompt is open the focus stays, since JUCE closes those once none of its
    windows has it. An editor that is a top-level window of its own is left alone, and so is the
    focus once another program has it. Elsewhere the window system leaves the focus to the host
    already, and this does nothing.
*/
class HostFocus : private juce::MouseListener,
                  private juce::FocusChangeListener,
                  private juce::Timer
{
public:
    explicit HostFocus (juce::Component& editorToWatch);
    ~HostFocus() override;

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component*) override;
    void timerCallback() override;

    bool editorWantsKeys() const;
    void giveFocusBack();

    juce::Component& editor;

    /** The X window that had the input focus when the pointer last came into the editor; 0 while
        none is known. */
    unsigned long hostFocusWindow = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostFocus)
};
