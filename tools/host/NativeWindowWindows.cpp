/*
 * Opens one borderless Win32 pop-up window, gives its handle to a plug-in view, and drives it from
 * outside as a test host does: resizing, moving, pumping this thread's messages, capturing its
 * pixels, and faking mouse clicks and key presses. Native owns the HWND, so destroying the
 * NativeWindow destroys the window. The window class is registered once per process before the
 * first window is created. Coordinates given to sendMouse and the capture area are both measured
 * from the client origin that clientOrigin returns.
 */
#include "NativeWindow.h"

#if JUCE_WINDOWS

#include <windows.h>

// Holds the one HWND; the destructor destroys it only if CreateWindowExW succeeded.
struct NativeWindow::Native
{
    ~Native()
    {
        if (window != nullptr)
            DestroyWindow (window);
    }

    HWND window = nullptr;
};

namespace
{
    constexpr const wchar_t* className = L"TarnwickHostWindow";

    // Registers the class on the first call only, since the static's initialiser runs once; if
    // registration fails, CreateWindowExW fails and open reports that.
    void registerClass()
    {
        static const auto registered = []
        {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof (windowClass);
            // The default procedure handles every message, so the window itself reacts to nothing
            // beyond what Windows does by default.
            windowClass.lpfnWndProc = DefWindowProcW;
            windowClass.hInstance = GetModuleHandleW (nullptr);
            windowClass.hCursor = LoadCursor (nullptr, IDC_ARROW);
            windowClass.lpszClassName = className;
            return RegisterClassExW (&windowClass) != 0;
        }();

        juce::ignoreUnused (registered);
    }

    // Converts the client area's (0, 0) to screen coordinates; a border-less pop-up puts this at
    // the window's own top left.
    POINT clientOrigin (HWND window)
    {
        POINT origin{ 0, 0 };
        ClientToScreen (window, &origin);
        return origin;
    }
} // namespace

// Windows needs nothing prepared before a window opens, so this always succeeds.
bool NativeWindow::createWindowManagerAtoms()
{
    return true;
}

NativeWindow::NativeWindow (std::unique_ptr<Native> n)
    : native (std::move (n))
{
}

NativeWindow::~NativeWindow() = default;

std::unique_ptr<NativeWindow> NativeWindow::open (int width, int height, juce::String& error, Keys keys)
{
    // A Win32 window with the focus takes the keys itself.
    jassert (keys == Keys::inWindow);
    juce::ignoreUnused (keys);

    // Must come before CreateWindowExW, which looks the class up by name.
    registerClass();

    // A borderless pop-up: its inside is the whole window, at the screen's top left corner.
    auto native = std::make_unique<Native>();
    // Sizes below 1 are raised to 1, so open (0, 300, ...) gives a 1 by 300 window.
    native->window = CreateWindowExW (0, className, L"TarnwickHost", WS_POPUP | WS_CLIPCHILDREN, 0, 0, juce::jmax (1, width), juce::jmax (1, height), nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);

    if (native->window == nullptr)
    {
        error = "cannot create a window (error " + juce::String ((int) GetLastError()) + ")";
        return {};
    }

    ShowWindow (native->window, SW_SHOWNORMAL);
    UpdateWindow (native->window);
    return std::unique_ptr<NativeWindow> (new NativeWindow (std::move (native)));
}

void* NativeWindow::getHandle() const
{
    return native->window;
}

const char* NativeWindow::getPlatformType()
{
    return "HWND";
}

void NativeWindow::setSize (int width, int height)
{
    // SWP_NOMOVE keeps the corner in place; the same floor of 1 as in open applies.
    SetWindowPos (native->window, nullptr, 0, 0, juce::jmax (1, width), juce::jmax (1, height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void NativeWindow::setPosition (juce::Point<int> topLeft)
{
    // With no parent window, topLeft is in screen coordinates.
    SetWindowPos (native->window, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

juce::Rectangle<int> NativeWindow::getSize() const
{
    RECT client{};
    GetClientRect (native->window, &client);
    // The rectangle sits at (0, 0); only its width and height carry information.
    return { (int) (client.right - client.left), (int) (client.bottom - client.top) };
}

void NativeWindow::dispatchEvents (int maxWaitMilliseconds)
{
    // The view's windows belong to this thread too, so every message of the thread is dispatched.
    MsgWaitForMultipleObjects (0, nullptr, FALSE, (DWORD) juce::jmax (0, maxWaitMilliseconds), QS_ALLINPUT);
    // A zero or negative wait only polls; the loop then empties the queue, so one call can
    // dispatch many messages.
    MSG message;

    while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage (&message);
        DispatchMessageW (&message);
    }
}

juce::Image NativeWindow::capture()
{
    // JUCE 7 paints what its components invalidate only on a display's vertical blank, which Wine's
    // DXGI never reports, so the windows are painted afresh first, from what they hold now.
    RedrawWindow (native->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Dispatches the paint messages that the redraw queued, so the children also finish drawing
    // before the copy.
    dispatchEvents (0);

    // Copied from the screen where the window lies, so that the view's child windows are included
    // whichever way they draw.
    const auto size = getSize();
    const auto origin = clientOrigin (native->window);

    auto* screen = GetDC (nullptr);
    auto* memory = CreateCompatibleDC (screen);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = size.getWidth();
    // A negative height makes the DIB top-down, so row y of the bits is screen row y and needs no
    // flipping.
    info.bmiHeader.biHeight = -size.getHeight();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    void* bits = nullptr;
    auto* bitmap = CreateDIBSection (memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    juce::Image image;

    if (bitmap != nullptr && bits != nullptr)
    {
        auto* previous = SelectObject (memory, bitmap);

        if (BitBlt (memory, 0, 0, size.getWidth(), size.getHeight(), screen, origin.x, origin.y, SRCCOPY))
        {
            // Makes GDI finish writing into the DIB before its bits are read directly.
            GdiFlush();
            image = juce::Image (juce::Image::ARGB, size.getWidth(), size.getHeight(), false);
            juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
            const auto* source = static_cast<const juce::uint8*> (bits);

            for (int y = 0; y < size.getHeight(); ++y)
                for (int x = 0; x < size.getWidth(); ++x)
                {
                    // Each 32-bit pixel is stored as blue, green, red and one unused byte, with no
                    // row padding; in a 10-pixel-wide image, pixel (2, 1) starts at 4 * (1 * 10 +
                    // 2) = 48.
                    const auto* bgr = source + 4 * (y * size.getWidth() + x);
                    // The three-argument Colour is opaque, so the image has no transparency.
                    pixels.setPixelColour (x, y, juce::Colour (bgr[2], bgr[1], bgr[0]));
                }
        }

        // The old bitmap is selected back first, because a bitmap still selected into a DC cannot
        // be deleted.
        SelectObject (memory, previous);
        DeleteObject (bitmap);
    }

    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    // If the DIB or the copy fails, this is a null Image.
    return image;
}

void NativeWindow::sendMouse (Mouse action, juce::Point<int> position)
{
    const auto origin = clientOrigin (native->window);
    // Moves the real system cursor, so the click lands on whatever window lies at that screen
    // point.
    SetCursorPos (origin.x + position.x, origin.y + position.y);

    if (action != Mouse::move)
    {
        INPUT input{};
        input.type = INPUT_MOUSE;
        // Without MOUSEEVENTF_MOVE or coordinates, the button event acts at the cursor position
        // just set; any action other than press or move releases the left button.
        input.mi.dwFlags = action == Mouse::press ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
        SendInput (1, &input, sizeof (input));
    }
}

void NativeWindow::takeFocus()
{
    // Bringing the window to the foreground first lets keyboard input reach it; SetFocus only
    // works on a window of this thread.
    SetForegroundWindow (native->window);
    SetFocus (native->window);
}

NativeWindow::Focus NativeWindow::getFocus() const
{
    auto* focus = GetFocus();

    if (focus == native->window)
        return Focus::window;

    // IsChild also matches children of children, so focus anywhere in the view's window tree
    // counts as the view.
    return focus != nullptr && IsChild (native->window, focus) ? Focus::view : Focus::elsewhere;
}

juce::StringArray NativeWindow::takeKeysReceived()
{
    // Keys reach the window directly rather than being collected, so there is never anything to
    // return.
    return {};
}

void NativeWindow::sendKey (const juce::String& key)
{
    const auto virtualKey = key == "Return"   ? VK_RETURN
                            : key == "Escape" ? VK_ESCAPE
                            : key == "space"  ? VK_SPACE
                                              : LOBYTE (VkKeyScanW ((WCHAR) key[0]));
    INPUT inputs[2]{};

    for (auto& input : inputs)
    {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = (WORD) virtualKey;
    }

    // The second event releases the key, so each call is one press and one release.
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput (2, inputs, sizeof (INPUT));
}

void NativeWindow::flush()
{
    // Makes GDI carry out drawing calls still waiting in this thread's batch.
    GdiFlush();
}

#endif
