#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

/** A top-level window of the host's own, made with the window system's API (X11 on Linux, Win32 on
    Windows), into which a plug-in's view is attached as its child.
*/
class NativeWindow
{
public:
    /** Where the window keeps the keyboard focus while it has it. */
    enum class Keys
    {
        /** On itself, as JUCE's windows do. */
        inWindow,
        /** On a small window inside it, as GTK's windows do: on X11 it asks a window manager to
            be told when it is given the focus (WM_TAKE_FOCUS), and then focuses that window.
            Only on X11.
        */
        inKeyWindow
    };

    /** Opens and shows a window whose inside is this size, at the screen's top left corner; nullptr,
        with a message, when there is no display.
    */
    static std::unique_ptr<NativeWindow> open (int width, int height, juce::String& error, Keys keys = Keys::inWindow);
    ~NativeWindow();

    /** On X11, creates the window-manager atoms that a JUCE plug-in looks up when its module starts
        (see x11/WindowManagerAtoms.h), so call it before loading one; false when there is no
        display. Does nothing elsewhere.
    */
    static bool createWindowManagerAtoms();

    /** What IPlugView::attached takes: the X window ID or the HWND. */
    void* getHandle() const;

    /** The VST3 platform type of getHandle(). */
    static const char* getPlatformType();

    void setSize (int width, int height);
    void setPosition (juce::Point<int> topLeft);
    juce::Rectangle<int> getSize() const;

    /** Handles what the window system has queued for this window, waiting at most this long for it:
        on X11 it notes the keys that reach it and answers WM_TAKE_FOCUS.
    */
    void dispatchEvents (int maxWaitMilliseconds);

    /** What the window shows now, its children's drawing included, as an ARGB image; on X11 the whole
        window even where it lies beyond the screen's edge. An invalid image when it cannot be read.
    */
    juce::Image capture();

    enum class Mouse
    {
        move,
        press,
        release
    };

    /** Moves the pointer to a point of the window, or presses or releases the left button there, as
        the user's mouse would: through the window system, to whichever window is under the pointer.
        On X11 a point of the window beyond the screen's edge first moves the window onto the screen
        just so far that the point is on it.
    */
    void sendMouse (Mouse action, juce::Point<int> position);

    /** Gives the window the keyboard focus, as a window manager does when the user clicks it. On
        X11 that is the focus with the time of the click and, for a window that keeps its keys in a
        key window, WM_TAKE_FOCUS with the same time, which the next dispatchEvents answers.
    */
    void takeFocus();

    enum class Focus
    {
        window,
        keyWindow,
        view,
        elsewhere
    };

    /** Where the keyboard focus is: on this window, on its key window, on another window inside it
        (the plug-in's view), or none of them.
    */
    Focus getFocus() const;

    /** On X11, the keys (their key symbol names, as sendKey takes them) that this window or its key
        window received through dispatchEvents since the last call.
    */
    juce::StringArray takeKeysReceived();

    /** Presses and releases a key as the user's keyboard does, to whichever window the window
        system gives it: a character, or "Return", "Escape" or "space".
    */
    void sendKey (const juce::String& key);

    /** Sends what sendMouse queued and waits until the window system has taken it. */
    void flush();

private:
    struct Native;

    explicit NativeWindow (std::unique_ptr<Native>);

    std::unique_ptr<Native> native;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NativeWindow)
};
