// On X11, JUCE's own connection to the display and its Xlib entry points, which it loads at run
// time: the module needs no X library of its own to load in a host without a display.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "HostFocus.h"

#if JUCE_LINUX || JUCE_BSD

namespace
{
    /** JUCE's connection to the display, locked while it is used here. */
    struct XDisplay
    {
        ::Window getFocus() const
        {
            ::Window window = None;
            int revertTo = 0;
            x->xGetInputFocus (display, &window, &revertTo);
            return window;
        }

        void setFocus (::Window window) const
        {
            // JUCE's own presses take the focus at the current time too, so neither is refused as stale.
            x->xSetInputFocus (display, window, RevertToParent, CurrentTime);
            x->xFlush (display);
        }

        ::Window getParent (::Window window) const
        {
            ::Window rootOfWindow = None, parent = None, *children = nullptr;
            unsigned int count = 0;

            if (x->xQueryTree (display, window, &rootOfWindow, &parent, &children, &count) == 0)
                return None;

            if (children != nullptr)
                x->xFree (children);

            return parent;
        }

        /** The ancestor of a window that is a child of the root: the host's window that holds the view. */
        ::Window getTopLevel (::Window window) const
        {
            for (auto parent = getParent (window); parent != None && parent != root; parent = getParent (window))
                window = parent;

            return window;
        }

        bool isWithin (::Window window, ::Window ancestor) const
        {
            for (; window != None && window != root; window = getParent (window))
                if (window == ancestor)
                    return true;

            return false;
        }

        /** A window of this process's JUCE windows: an editor's, a menu's or a prompt's. */
        bool isOurs (::Window window) const
        {
            for (; window != None && window != root; window = getParent (window))
                for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
                    if (window == (::Window) juce::ComponentPeer::getPeer (i)->getNativeHandle())
                        return true;

            return false;
        }

        /** The focus names no window: the keys go to whatever is under the pointer. */
        bool isNoWindow (::Window window) const
        {
            return window == None || window == PointerRoot || window == root;
        }

        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols* x = juce::X11Symbols::getInstance();
        ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
        ::Window root = x->xDefaultRootWindow (display);
    };
} // namespace

HostFocus::HostFocus (juce::Component& editorToWatch)
    : editor (editorToWatch)
{
    editor.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

HostFocus::~HostFocus()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    editor.removeMouseListener (this);
}

void HostFocus::mouseEnter (const juce::MouseEvent&)
{
    // The press that follows takes the focus: the window that has it now is where it belongs.
    const XDisplay x;
    const auto focus = x.getFocus();

    if (! x.isNoWindow (focus) && ! x.isOurs (focus))
        hostFocusWindow = focus;
}

void HostFocus::mouseUp (const juce::MouseEvent&)
{
    // Checked through the message loop, after whatever the click posted: a list opens only then.
    startTimer (20);
}

void HostFocus::globalFocusChanged (juce::Component*)
{
    // A text field or a prompt has given the keys up, or taken them.
    startTimer (20);
}

void HostFocus::timerCallback()
{
    if (editorWantsKeys())
        return;

    stopTimer();
    giveFocusBack();
}

bool HostFocus::editorWantsKeys() const
{
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return true;

    // A menu, a list or a prompt: JUCE closes the first two once none of its windows has the focus.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return true;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr && editor.isParentOf (focused);
}

void HostFocus::giveFocusBack()
{
    auto* peer = editor.getPeer();

    if (peer == nullptr)
        return;

    const XDisplay x;
    const auto window = (::Window) peer->getNativeHandle();
    const auto hostWindow = x.getTopLevel (window);
    const auto focus = x.getFocus();

    // A top-level editor has no host to give the keys to; and a window of another program that has
    // the focus now got it from the user.
    if (hostWindow == window || ! (x.isWithin (focus, window) || x.isNoWindow (focus)))
        return;

    // The window that had the focus may have gone since (the host closed it): then the host's own.
    const auto hadFocus = (::Window) hostFocusWindow;
    x.setFocus (hadFocus != None && x.getParent (hadFocus) != None ? hadFocus : hostWindow);
}

#else

HostFocus::HostFocus (juce::Component& editorToWatch)
    : editor (editorToWatch)
{
}

HostFocus::~HostFocus() = default;

void HostFocus::mouseEnter (const juce::MouseEvent&) {}
void HostFocus::mouseUp (const juce::MouseEvent&) {}
void HostFocus::globalFocusChanged (juce::Component*) {}
void HostFocus::timerCallback() {}
bool HostFocus::editorWantsKeys() const { return false; }
void HostFocus::giveFocusBack() {}

#endif
