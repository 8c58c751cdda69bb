#include "NativeWindow.h"

#if JUCE_LINUX

#include "x11/WindowManagerAtoms.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <poll.h>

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

    ::Display* display = nullptr;
    ::Window window = 0;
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

std::unique_ptr<NativeWindow> NativeWindow::open (int width, int height, juce::String& error)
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
    attributes.event_mask = StructureNotifyMask;
    native->window = XCreateWindow (display, RootWindow (display, screen), 0, 0, (unsigned int) juce::jmax (1, width), (unsigned int) juce::jmax (1, height), 0, CopyFromParent, InputOutput, nullptr, CWBackPixel | CWEventMask, &attributes);
    XStoreName (display, native->window, "TarnwickHost");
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

    // Only the structure of the host's own window is asked for, and the view needs none of it.
    while (XPending (display) > 0)
    {
        XEvent event;
        XNextEvent (display, &event);
    }
}

juce::Image NativeWindow::capture()
{
    auto* display = native->display;
    XSync (display, False);

    const auto size = getSize();
    auto* ximage = XGetImage (display, native->window, 0, 0, (unsigned int) size.getWidth(), (unsigned int) size.getHeight(), AllPlanes, ZPixmap);

    if (ximage == nullptr)
        return {};

    juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), false);
    const auto redShift = channelShift (ximage->red_mask), greenShift = channelShift (ximage->green_mask), blueShift = channelShift (ximage->blue_mask);

    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < size.getHeight(); ++y)
        {
            for (int x = 0; x < size.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (ximage, x, y);
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((pixel & ximage->red_mask) >> redShift), (juce::uint8) ((pixel & ximage->green_mask) >> greenShift), (juce::uint8) ((pixel & ximage->blue_mask) >> blueShift)));
            }
        }
    }

    XDestroyImage (ximage);
    return image;
}

void NativeWindow::sendMouse (Mouse action, juce::Point<int> position)
{
    auto* display = native->display;
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    XTranslateCoordinates (display, native->window, DefaultRootWindow (display), position.x, position.y, &rootX, &rootY, &child);

    XTestFakeMotionEvent (display, -1, rootX, rootY, CurrentTime);

    if (action != Mouse::move)
        XTestFakeButtonEvent (display, Button1, action == Mouse::press ? True : False, CurrentTime);

    flush();
}

void NativeWindow::takeFocus()
{
    XSetInputFocus (native->display, native->window, RevertToParent, CurrentTime);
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
            return Focus::child;

        window = parent;
    }

    return Focus::elsewhere;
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
