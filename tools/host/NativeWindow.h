#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

/** A top-level window of the host's own, made with the window system's API (X11 on Linux, Win32 on
    Windows), into which a plug-in's view is attached as its child.
*/
class NativeWindow
{
public:
    /** Opens and shows a window whose inside is this size, at the screen's top left corner; nullptr,
        with a message, when there is no display.
    */
    static std::unique_ptr<NativeWindow> open (int width, int height, juce::String& error);
    ~NativeWindow();

    /** On X11, creates the window-manager atoms that JUCE 7 only looks up, and keeps them alive with
        a connection of its own for the life of the process. Without a window manager nobody creates
        them, and a JUCE plug-in then hands None to X when it opens a window, which ends the process
        with BadAtom. A plug-in reads them when its module starts, so call this before loading one.
        Returns false when there is no display; does nothing elsewhere.
    */
    static bool createWindowManagerAtoms();

    /** What IPlugView::attached takes: the X window ID or the HWND. */
    void* getHandle() const;

    /** The VST3 platform type of getHandle(). */
    static const char* getPlatformType();

    void setSize (int width, int height);
    juce::Rectangle<int> getSize() const;

    /** Handles what the window system has queued for this window, waiting at most this long for it. */
    void dispatchEvents (int maxWaitMilliseconds);

    /** What the window shows now, its children's drawing included, as an ARGB image. */
    juce::Image capture();

    enum class Mouse
    {
        move,
        press,
        release
    };

    /** Moves the pointer to a point of the window, or presses or releases the left button there, as
        the user's mouse would: through the window system, to whichever window is under the pointer.
    */
    void sendMouse (Mouse action, juce::Point<int> position);

    /** Sends what sendMouse queued and waits until the window system has taken it. */
    void flush();

private:
    struct Native;

    explicit NativeWindow (std::unique_ptr<Native>);

    std::unique_ptr<Native> native;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NativeWindow)
};
