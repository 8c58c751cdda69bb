#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps the keyboard with the host while the user is not typing into the editor.

    On Linux, JUCE's window takes the X input focus at every press of a mouse button, so after a
    click on a knob or a stroke on the band view the host's own keys (the space bar for its
    transport) would reach the plug-in's window instead. Once nothing of the editor wants the keys
    (no button held, no menu or prompt open, no text field focused), this hands the input focus to
    the host's top-level window that holds the view, as a window manager does when the user clicks
    it: the host then puts it wherever it keeps its keys (GTK in a small key window of its own).
    No other window is ever given the focus, and the focus is left alone once another program has
    it. While a menu, list or prompt is open the focus stays, since JUCE closes those once none of
    its windows has it.

    Between presses the editor's window takes no key events either: X sends a key to the deepest
    window under the pointer when that lies inside the focus window, so a host that keeps its keys
    on its own top-level window would otherwise lose them to the view while the pointer rests
    there; unselected, they pass up to the host's window.

    An editor that is a top-level window of its own is left alone. Elsewhere the window system
    leaves the focus to the host already, and this does nothing.
*/
class HostFocus : private juce::MouseListener,
                  private juce::FocusChangeListener,
                  private juce::ComponentListener,
                  private juce::AsyncUpdater,
                  private juce::Timer
{
public:
    explicit HostFocus (juce::Component& editorToWatch);
    ~HostFocus() override;

private:
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component*) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    bool editorWantsKeys() const;
    void update();

    juce::Component& editor;

    /** A press since the focus was last handed back: JUCE's window took the focus at it. */
    bool tookFocus = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostFocus)
};
