#include "NativeWindow.h"

#if JUCE_LINUX

#include "x11/WindowManagerAtoms.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xcomposite.h>

#include <poll.h>

#include <utility>

struct NativeWindow::Native
{
    ~Native()
    {
        if (display == nullptr)
            return;

        if (window != 0)
            XDestroyWindow (display, window);

        XCloseDisplay (display);
    }

    /** The time of the display's clock now, read from a property change of the window's own. */
    ::Time getServerTime() const
    {
        const auto property = XInternAtom (display, "TARNWICK_HOST_TIME", False);
        XChangeProperty (display, window, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent event;
        XWindowEvent (display, window, PropertyChangeMask, &event);
        return event.xproperty.time;
    }

    ::Display* display = nullptr;
    ::Window window = 0;

    // Where the window keeps the keys it is given, when not on itself.
    ::Window keyWindow = 0;
    Atom protocols = None, takeFocus = None;
    juce::StringArray keysReceived;

    // The window is drawn into storage of its own, whole even where it lies beyond the screen's edge.
    bool offScreenStorage = false;
};

namespace
{
    int channelShift (unsigned long mask)
    {
        int shift = 0;

        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }

        return shift;
    }

    /** Copies an area of a drawable of the window's visual into the image, at the given position. */
    bool readPixels (::Display* display, ::Drawable drawable, const Visual& visual, juce::Rectangle<int> area, juce::Image& image, juce::Point<int> destination)
    {
        auto* ximage = XGetImage (display, drawable, area.getX(), area.getY(), (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

        if (ximage == nullptr)
            return false;

        // An image of a pixmap carries no colour masks: they are the visual's.
        const auto redShift = channelShift (visual.red_mask), greenShift = channelShift (visual.green_mask), blueShift = channelShift (visual.blue_mask);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < area.getHeight(); ++y)
        {
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (ximage, x, y);
                pixels.setPixelColour (destination.x + x, destination.y + y, juce::Colour ((juce::uint8) ((pixel & visual.red_mask) >> redShift), (juce::uint8) ((pixel & visual.green_mask) >> greenShift), (juce::uint8) ((pixel & visual.blue_mask) >> blueShift)));
            }
        }

        XDestroyImage (ximage);
        return true;
    }
} // namespace

bool NativeWindow::createWindowManagerAtoms()
{
    return ::createWindowManagerAtoms();
}

NativeWindow::NativeWindow (std::unique_ptr<Native> n)
    : native (std::move (n))
{
}

NativeWindow::~NativeWindow() = default;

std::unique_ptr<NativeWindow> NativeWindow::open (int width, int height, juce::String& error, Keys keys)
{
    auto native = std::make_unique<Native>();
    native->display = XOpenDisplay (nullptr);

    if (native->display == nullptr)
    {
        error = "cannot open the X display \"" + juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) + "\"";
        return {};
    }

    auto* display = native->display;

    const auto screen = DefaultScreen (display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel (display, screen);
    attributes.event_mask = StructureNotifyMask | PropertyChangeMask | KeyPressMask;
    native->window = XCreateWindow (display, RootWindow (display, screen), 0, 0, (unsigned int) juce::jmax (1, width), (unsigned int) juce::jmax (1, height), 0, CopyFromParent, InputOutput, nullptr, CWBackPixel | CWEventMask, &attributes);
    XStoreName (display, native->window, "TarnwickHost");

    if (keys == Keys::inKeyWindow)
    {
        // As GTK does: an input-only window out of sight that takes the keys, a window that takes
        // input and also asks to be told when it is given the focus.
        XSetWindowAttributes keyAttributes{};
        keyAttributes.event_mask = KeyPressMask;
        native->keyWindow = XCreateWindow (display, native->window, -1, -1, 1, 1, 0, 0, InputOnly, nullptr, CWEventMask, &keyAttributes);
        XMapWindow (display, native->keyWindow);

        native->protocols = XInternAtom (display, "WM_PROTOCOLS", False);
        native->takeFocus = XInternAtom (display, "WM_TAKE_FOCUS", False);
        XSetWMProtocols (display, native->window, &native->takeFocus, 1);

        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = True;
        XSetWMHints (display, native->window, &hints);
    }

    // A screen reads only its own pixels back, so a view larger than the screen (1920 x 1200 on the
    // 1280 x 1024 of xvfb-run) is drawn off the screen, where a capture reads all of it.
    int eventBase = 0, errorBase = 0, major = 0, minor = 2;

    if (XCompositeQueryExtension (display, &eventBase, &errorBase) && XCompositeQueryVersion (display, &major, &minor) && (major > 0 || minor >= 2))
    {
        XCompositeRedirectWindow (display, native->window, CompositeRedirectAutomatic);
        native->offScreenStorage = true;
    }

    XMapRaised (display, native->window);
    XSync (display, False);

    return std::unique_ptr<NativeWindow> (new NativeWindow (std::move (native)));
}

void* NativeWindow::getHandle() const
{
    return reinterpret_cast<void*> (native->window);
}

const char* NativeWindow::getPlatformType()
{
    return "X11EmbedWindowID";
}

void NativeWindow::setSize (int width, int height)
{
    XResizeWindow (native->display, native->window, (unsigned int) juce::jmax (1, width), (unsigned int) juce::jmax (1, height));
    XSync (native->display, False);
}

void NativeWindow::setPosition (juce::Point<int> topLeft)
{
    XMoveWindow (native->display, native->window, topLeft.x, topLeft.y);
    XSync (native->display, False);
}

juce::Rectangle<int> NativeWindow::getSize() const
{
    XWindowAttributes attributes{};
    XGetWindowAttributes (native->display, native->window, &attributes);
    return { attributes.width, attributes.height };
}

void NativeWindow::dispatchEvents (int maxWaitMilliseconds)
{
    auto* display = native->display;

    if (XPending (display) == 0)
    {
        pollfd connection{ ConnectionNumber (display), POLLIN, 0 };
        poll (&connection, 1, juce::jmax (0, maxWaitMilliseconds));
    }

    // The view needs none of the host window's events.
    while (XPending (display) > 0)
    {
        XEvent event;
        XNextEvent (display, &event);

        if (event.type == KeyPress)
        {
            if (const auto* name = XKeysymToString (XLookupKeysym (&event.xkey, 0)))
                native->keysReceived.add (name);
        }
        else if (event.type == ClientMessage && native->keyWindow != 0 && event.xclient.message_type == native->protocols && (Atom) event.xclient.data.l[0] == native->takeFocus)
        {
            // With the time it was given, as GTK does: a later focus change of anyone else's stands.
            XSetInputFocus (display, native->keyWindow, RevertToParent, (::Time) event.xclient.data.l[1]);
        }
    }
}

juce::Image NativeWindow::capture()
{
    auto* display = native->display;
    XSync (display, False);

    XWindowAttributes attributes{};
    XGetWindowAttributes (display, native->window, &attributes);
    const auto root = DefaultRootWindow (display);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates (display, native->window, root, 0, 0, &x, &y, &child);

    const juce::Rectangle<int> window (x, y, attributes.width, attributes.height);
    const auto onScreen = window.getIntersection ({ DisplayWidth (display, DefaultScreen (display)), DisplayHeight (display, DefaultScreen (display)) });

    // On the screen the screen is read, with whatever lies over the window (a menu, a prompt);
    // beyond its edge the screen has no pixels, and the window's own storage is read there.
    if (! native->offScreenStorage && onScreen != window)
        return {};

    juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);

    if (native->offScreenStorage && onScreen != window)
    {
        const auto pixmap = XCompositeNameWindowPixmap (display, native->window);
        const auto read = readPixels (display, pixmap, *attributes.visual, window.withZeroOrigin(), image, {});
        XFreePixmap (display, pixmap);

        if (! read)
            return {};
    }

    if (! onScreen.isEmpty() && ! readPixels (display, root, *attributes.visual, onScreen, image, onScreen.getPosition() - window.getPosition()))
        return {};

    return image;
}

void NativeWindow::sendMouse (Mouse action, juce::Point<int> position)
{
    auto* display = native->display;
    const auto root = DefaultRootWindow (display);
    const auto screen = DefaultScreen (display);
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    XTranslateCoordinates (display, native->window, root, position.x, position.y, &rootX, &rootY, &child);

    // The pointer stays on the screen, so a point of a window larger than the screen is brought
    // onto it by moving the window, as far as needed. The view reads its events relative to its
    // own window, and a held button stays with it.
    XWindowAttributes attributes{};
    XGetWindowAttributes (display, native->window, &attributes);
    const auto inWindow = juce::Rectangle<int> (attributes.width, attributes.height).contains (position);
    const auto shiftX = inWindow ? juce::jlimit (0, DisplayWidth (display, screen) - 1, rootX) - rootX : 0;
    const auto shiftY = inWindow ? juce::jlimit (0, DisplayHeight (display, screen) - 1, rootY) - rootY : 0;

    if (shiftX != 0 || shiftY != 0)
    {
        XMoveWindow (display, native->window, attributes.x + shiftX, attributes.y + shiftY);
        rootX += shiftX;
        rootY += shiftY;
    }

    XTestFakeMotionEvent (display, -1, rootX, rootY, CurrentTime);

    if (action != Mouse::move)
        XTestFakeButtonEvent (display, Button1, action == Mouse::press ? True : False, CurrentTime);

    flush();
}

void NativeWindow::takeFocus()
{
    auto* display = native->display;
    const auto time = native->getServerTime();
    XSetInputFocus (display, native->window, RevertToParent, time);

    if (native->keyWindow != 0)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = native->window;
        event.xclient.message_type = native->protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) native->takeFocus;
        event.xclient.data.l[1] = (long) time;
        XSendEvent (display, native->window, False, NoEventMask, &event);
    }

    flush();
}

NativeWindow::Focus NativeWindow::getFocus() const
{
    auto* display = native->display;
    ::Window focus = None;
    int revertTo = 0;
    XGetInputFocus (display, &focus, &revertTo);

    if (focus == native->window)
        return Focus::window;

    if (focus != None && focus == native->keyWindow)
        return Focus::keyWindow;

    // A window inside this one has the window's ancestors up to the root.
    for (auto window = focus; window != None && window != PointerRoot && window != DefaultRootWindow (display);)
    {
        ::Window root = None, parent = None, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            break;

        if (children != nullptr)
            XFree (children);

        if (parent == native->window)
            return Focus::view;

        window = parent;
    }

    return Focus::elsewhere;
}

juce::StringArray NativeWindow::takeKeysReceived()
{
    return std::exchange (native->keysReceived, {});
}

void NativeWindow::sendKey (const juce::String& key)
{
    auto* display = native->display;
    const auto keyCode = XKeysymToKeycode (display, XStringToKeysym (key.toRawUTF8()));
    XTestFakeKeyEvent (display, keyCode, True, CurrentTime);
    XTestFakeKeyEvent (display, keyCode, False, CurrentTime);
    flush();
}

void NativeWindow::flush()
{
    XSync (native->display, False);
}

#endif
