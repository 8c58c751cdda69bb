#pragma once

/** Creates, on the X server named by $DISPLAY, the window-manager atoms that JUCE 7 only looks up,
    and keeps them alive with a connection of its own for the life of the process.

    Without a window manager (a bare Xvfb) nobody creates them, and JUCE then hands None to X when it
    opens a window, which ends the process with BadAtom. JUCE reads them once, when it first opens
    the display, so a program calls this before its JUCE, or a plug-in's, opens any window. Returns
    false when there is no display. Free of JUCE, so that a program can use it whichever copy of
    JUCE it links.
*/
bool createWindowManagerAtoms();
