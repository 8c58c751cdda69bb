/*
 * Opens an X connection once, interns a fixed list of window-manager atoms on it so that the
 * server creates any that are missing, and keeps that connection open for the rest of the process.
 */
#include "WindowManagerAtoms.h"

#include <X11/Xlib.h>

bool createWindowManagerAtoms()
{
    // The lambda runs only on the first call; later calls reuse its result, so a failed open is
    // never retried.
    static Display* const connection = []
    {
        auto* display = XOpenDisplay (nullptr);

        if (display != nullptr)
        {
            // Every atom that JUCE 7's X11 code looks up without creating it.
            const char* names[]{ "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE" };

            // Passing False makes the server create each atom that does not exist yet.
            for (const auto* name : names)
                XInternAtom (display, name, False);

            // Waits until the server has handled every request sent on this connection.
            XSync (display, False);
        }

        return display;
    }();

    return connection != nullptr;
}
