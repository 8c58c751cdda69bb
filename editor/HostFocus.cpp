// On X11, JUCE's own connection to the display and its Xlib entry points, which it loads at run
// time: the module needs no X library of its own to load in a host without a display.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "HostFocus.h"

#include <algorithm>
#include <utility>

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

        bool hasProperty (::Window window, Atom property) const
        {
            const juce::XWindowSystemUtilities::GetXProperty value (display, window, property, 0, 1, false, AnyPropertyType);
            return value.success && value.actualType != None;
        }

        /** The host's top-level window that holds a window: the ancestor that the window manager
            manages (it carries WM_STATE), or with none running the child of the root.
        */
        ::Window getTopLevel (::Window window) const
        {
            const auto managed = atoms.state;
            auto topLevel = window;

            for (; window != None && window != root; window = getParent (window))
            {
                if (managed != None && hasProperty (window, managed))
                    return window;

                topLevel = window;
            }

            return topLevel;
        }

        /** Whether a window is this one or lies inside it. Only the tree below a window of our own
            is read: another program's window may be gone by the time it was asked about, and an X
            error ends a host that has not set a handler for them.
        */
        bool contains (::Window ancestor, ::Window window) const
        {
            if (window == ancestor)
                return true;

            ::Window rootOfWindow = None, parent = None, *children = nullptr;
            unsigned int count = 0;

            if (x->xQueryTree (display, ancestor, &rootOfWindow, &parent, &children, &count) == 0)
                return false;

            auto found = false;

            for (unsigned int i = 0; i < count && ! found; ++i)
                found = contains (children[i], window);

            if (children != nullptr)
                x->xFree (children);

            return found;
        }

        bool isViewable (::Window window) const
        {
            XWindowAttributes attributes;
            return x->xGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
        }

        /** The focus names no window: the keys go to whatever is under the pointer. */
        bool isNoWindow (::Window window) const
        {
            return window == None || window == PointerRoot || window == root;
        }

        void selectKeyEvents (::Window window, bool shouldSelect) const
        {
            XWindowAttributes attributes;

            if (x->xGetWindowAttributes (display, window, &attributes) == 0)
                return;

            const long keys = KeyPressMask | KeyReleaseMask;
            const auto mask = shouldSelect ? (attributes.your_event_mask | keys) : (attributes.your_event_mask & ~keys);

            if (mask != attributes.your_event_mask)
                x->xSelectInput (display, window, mask);
        }

        /** Focuses a top-level window as a window manager does (ICCCM 4.1.7): a window that takes
            input is given the focus, and one that lists WM_TAKE_FOCUS is asked to take it, and then
            focuses whichever of its windows it keeps its keys in.
        */
        void focusAsTheWindowManagerDoes (::Window topLevel) const
        {
            const auto takeFocus = atoms.protocolList[juce::XWindowSystemUtilities::Atoms::TAKE_FOCUS];
            const auto asksToBeTold = listsProtocol (topLevel, takeFocus);

            // A window that is not viewable cannot take the focus (BadMatch): the host is closing it.
            if (! isViewable (topLevel))
                return;

            if (takesInput (topLevel) || ! asksToBeTold)
                x->xSetInputFocus (display, topLevel, RevertToParent, CurrentTime);

            if (asksToBeTold)
            {
                XEvent event{};
                event.xclient.type = ClientMessage;
                event.xclient.window = topLevel;
                event.xclient.message_type = atoms.protocols;
                event.xclient.format = 32;
                event.xclient.data.l[0] = (long) takeFocus;
                event.xclient.data.l[1] = CurrentTime;
                x->xSendEvent (display, topLevel, False, NoEventMask, &event);
            }

            x->xFlush (display);
        }

        bool takesInput (::Window window) const
        {
            auto input = true;

            if (auto* hints = x->xGetWMHints (display, window))
            {
                if ((hints->flags & InputHint) != 0)
                    input = hints->input != False;

                x->xFree (hints);
            }

            return input;
        }

        bool listsProtocol (::Window window, Atom protocol) const
        {
            if (atoms.protocols == None || protocol == None)
                return false;

            const juce::XWindowSystemUtilities::GetXProperty protocols (display, window, atoms.protocols, 0, 32, false, XA_ATOM);

            if (! protocols.success || protocols.actualFormat != 32)
                return false;

            const auto* listed = reinterpret_cast<const unsigned long*> (protocols.data);
            return std::find (listed, listed + protocols.numItems, (unsigned long) protocol) != listed + protocols.numItems;
        }

        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols* x = juce::X11Symbols::getInstance();
        juce::XWindowSystem* windowSystem = juce::XWindowSystem::getInstance();
        ::Display* display = windowSystem->getDisplay();
        const juce::XWindowSystemUtilities::Atoms& atoms = windowSystem->getAtoms();
        ::Window root = x->xDefaultRootWindow (display);
    };

    /** The editor's X window and the host's top-level window that holds it; no window for an
        editor that is a top-level window of its own, or has none.
    */
    struct Embedding
    {
        ::Window view = None, host = None;
    };

    Embedding embeddingOf (const juce::Component& editor, const XDisplay& x)
    {
        auto* peer = editor.getPeer();

        if (peer == nullptr)
            return {};

        const auto window = (::Window) peer->getNativeHandle();
        const auto topLevel = x.getTopLevel (window);
        return topLevel != window ? Embedding{ window, topLevel } : Embedding{};
    }
} // namespace

HostFocus::HostFocus (juce::Component& editorToWatch)
    : editor (editorToWatch)
{
    editor.addMouseListener (this, true);
    editor.addComponentListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

HostFocus::~HostFocus()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    editor.removeComponentListener (this);
    editor.removeMouseListener (this);
}

void HostFocus::mouseDown (const juce::MouseEvent&)
{
    // JUCE's window has just taken the focus for this press: the keys are the editor's until it
    // gives them back.
    const XDisplay x;

    if (const auto embedding = embeddingOf (editor, x); embedding.view != None)
    {
        x.selectKeyEvents (embedding.view, true);
        tookFocus = true;
    }
}

void HostFocus::mouseUp (const juce::MouseEvent&)
{
    // Checked through the message loop, after whatever the click posted: a list opens only then.
    triggerAsyncUpdate();
}

void HostFocus::globalFocusChanged (juce::Component*)
{
    // A text field or a prompt has given the keys up, or taken them.
    triggerAsyncUpdate();
}

void HostFocus::componentParentHierarchyChanged (juce::Component&)
{
    // A new window for the editor, which JUCE makes taking every key event.
    triggerAsyncUpdate();
}

void HostFocus::handleAsyncUpdate()
{
    update();
}

void HostFocus::timerCallback()
{
    update();
}

void HostFocus::update()
{
    if (editorWantsKeys())
    {
        // Nothing says when a menu or a prompt closes: look again shortly.
        if (! isTimerRunning())
            startTimer (20);

        return;
    }

    stopTimer();

    const XDisplay x;
    const auto embedding = embeddingOf (editor, x);

    if (embedding.view == None)
        return;

    x.selectKeyEvents (embedding.view, false);

    // A window of another program that has the focus now got it from the user. The focus reverts
    // to the root when a prompt of ours closes.
    if (! std::exchange (tookFocus, false))
        return;

    if (const auto focus = x.getFocus(); x.isNoWindow (focus) || x.contains (embedding.view, focus))
        x.focusAsTheWindowManagerDoes (embedding.host);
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

#else

HostFocus::HostFocus (juce::Component& editorToWatch)
    : editor (editorToWatch)
{
}

HostFocus::~HostFocus() = default;

void HostFocus::mouseDown (const juce::MouseEvent&) {}
void HostFocus::mouseUp (const juce::MouseEvent&) {}
void HostFocus::globalFocusChanged (juce::Component*) {}
void HostFocus::componentParentHierarchyChanged (juce::Component&) {}
void HostFocus::handleAsyncUpdate() {}
void HostFocus::timerCallback() {}
bool HostFocus::editorWantsKeys() const { return false; }
void HostFocus::update() {}

#endif
