/*
 * Hosts one VST3 instance with its editor view in a NativeWindow, driven entirely from the calling
 * thread. load opens the module, creates the connected instance and installs a ComponentHandler
 * that records edits and dirty reports. openView creates the editor and attaches it through a
 * PlugFrame that passes the view's resize requests to the window and, on Linux, hands out its own
 * RunLoop. runFor pumps that run loop and the window's events in slices of at most 10 ms. The
 * handler, frame and run loop live by value in Impl with pinned reference counts, so they last
 * exactly as long as the ViewHost.
 */
#include "ViewHost.h"

#include "ConnectedInstance.h"
#include "PluginModule.h"

#include <atomic>

#if JUCE_LINUX
#include <poll.h>
#endif

using namespace Steinberg;

namespace
{
    /** Hands out `self` as `Interface` when that is the interface asked for. */
    template <typename Interface, typename Object>
    bool provide (const TUID queried, void** object, Object* self)
    {
        // The static_cast moves the pointer to the Interface subobject, which under multiple
        // inheritance can differ from the address of self.
        if (! FUnknownPrivate::iidEqual (queried, Interface::iid))
            return false;

        *object = static_cast<Interface*> (self);
        return true;
    }

/** A host object that lives as long as the ViewHost that holds it by value: its reference count
    is never what ends it.
*/
#define TARNWICK_HOST_OWNED_REFCOUNT                  \
    uint32 PLUGIN_API addRef() override { return 1; } \
    uint32 PLUGIN_API release() override { return 1; }

    // Receives the controller's edit and dirty calls: edits is a plain vector appended in call
    // order, while dirtyReports is an atomic counter.
    class ComponentHandler final : public Vst::IComponentHandler,
                                   public Vst::IComponentHandler2
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID queried, void** object) override
        {
            // FUnknown is reached through IComponentHandler explicitly because both handler
            // interfaces derive from it, so converting this to FUnknown directly would be
            // ambiguous.
            if (provide<FUnknown> (queried, object, static_cast<Vst::IComponentHandler*> (this)) || provide<Vst::IComponentHandler> (queried, object, this) || provide<Vst::IComponentHandler2> (queried, object, this))
                return kResultOk;

            *object = nullptr;
            return kNoInterface;
        }

        // addRef and release always answer 1 and never delete, so the plug-in may take and drop
        // references freely.
        TARNWICK_HOST_OWNED_REFCOUNT

        tresult PLUGIN_API beginEdit (Vst::ParamID id) override { return record (ViewHost::EditKind::begin, id, 0.0); }
        tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override { return record (ViewHost::EditKind::perform, id, value); }
        tresult PLUGIN_API endEdit (Vst::ParamID id) override { return record (ViewHost::EditKind::end, id, 0.0); }
        // Accepted and ignored: the flags trigger no rescan.
        tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }

        // Only true is counted: setDirty(true), setDirty(false), setDirty(true) leaves
        // dirtyReports at 2.
        tresult PLUGIN_API setDirty (TBool state) override
        {
            if (state)
                ++dirtyReports;

            return kResultOk;
        }

        // These report kNotImplemented, so the plug-in sees opening editors by name and group
        // edits as unsupported.
        tresult PLUGIN_API requestOpenEditor (FIDString) override { return kNotImplemented; }
        tresult PLUGIN_API startGroupEdit() override { return kNotImplemented; }
        tresult PLUGIN_API finishGroupEdit() override { return kNotImplemented; }

        std::vector<ViewHost::Edit> edits;
        std::atomic<int> dirtyReports{ 0 };

    private:
        tresult record (ViewHost::EditKind kind, Vst::ParamID id, double value)
        {
            // The id is stored as uint32; begin and end entries carry 0.0 as their value.
            edits.push_back ({ kind, (juce::uint32) id, value });
            return kResultOk;
        }
    };

#if JUCE_LINUX
    /** The host's run loop as a Linux view sees it: the view registers the file descriptors it wants
        watched and its timers, and the host calls them back from its own loop.
    */
    class RunLoop final : public Linux::IRunLoop
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID queried, void** object) override
        {
            if (provide<FUnknown> (queried, object, this) || provide<Linux::IRunLoop> (queried, object, this))
                return kResultOk;

            *object = nullptr;
            return kNoInterface;
        }

        TARNWICK_HOST_OWNED_REFCOUNT

        tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
        {
            // Duplicates are kept: one handler may watch several descriptors, each as its own
            // entry.
            handlers.push_back ({ handler, fd });
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
        {
            // Removes every entry of that handler, whatever its descriptors.
            handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& h)
                                            { return h.handler == handler; }),
                            handlers.end());
            return kResultTrue;
        }

        tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
        {
            // The first due time is an absolute value of JUCE's millisecond counter: now plus the
            // interval.
            timers.push_back ({ handler, (juce::uint32) milliseconds, juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds });
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
        {
            // Removes every timer of that handler.
            timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const auto& t)
                                          { return t.handler == handler; }),
                          timers.end());
            return kResultTrue;
        }

        /** Waits at most this long for a watched descriptor, then calls back every ready one and every
            timer that is due.
        */
        void dispatch (int maxWaitMilliseconds)
        {
            const auto now = juce::Time::getMillisecondCounter();
            auto wait = maxWaitMilliseconds;

            // Shortens the wait to the earliest due timer; jmin (due, now) keeps the unsigned
            // subtraction from wrapping, so an overdue timer gives 0. With maxWait 10 and a timer
            // due in 4 ms, poll waits 4.
            for (const auto& timer : timers)
                wait = juce::jmin (wait, (int) (timer.due - juce::jmin (timer.due, now)));

            std::vector<pollfd> watched;

            // One pollfd per registered entry, each watched for input.
            for (const auto& h : handlers)
                watched.push_back ({ h.fd, POLLIN, 0 });

            // With no handlers this polls zero descriptors and so simply sleeps for the wait. The
            // result is not checked: only revents is read below.
            poll (watched.data(), (nfds_t) watched.size(), wait);

            // A callback may register or unregister handlers, so each is looked up again before use.
            for (const auto& w : watched)
                if ((w.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                    for (const auto& h : std::vector<Handler> (handlers))
                        if (h.fd == w.fd && isRegistered (h))
                            h.handler->onFDIsSet (h.fd);

            // Timers are judged against the time after poll, not before it.
            const auto after = juce::Time::getMillisecondCounter();

            // Iterates a copy because onTimer may register or unregister timers.
            for (const auto& timer : std::vector<Timer> (timers))
            {
                if (timer.due > after)
                    continue;

                // The next due time is set from now before the callback, so a late timer fires
                // once rather than catching up on missed intervals.
                for (auto& t : timers)
                    if (t.handler == timer.handler)
                        t.due = after + t.interval;

                timer.handler->onTimer();
            }
        }

    private:
        struct Handler
        {
            Linux::IEventHandler* handler;
            int fd;
        };

        // interval is in milliseconds; due is an absolute millisecond-counter value.
        struct Timer
        {
            Linux::ITimerHandler* handler;
            juce::uint32 interval, due;
        };

        // A registration matches only on both the handler and its descriptor.
        bool isRegistered (const Handler& h) const
        {
            return std::any_of (handlers.begin(), handlers.end(), [&h] (const auto& other)
                                { return other.handler == h.handler && other.fd == h.fd; });
        }

        std::vector<Handler> handlers;
        std::vector<Timer> timers;
    };
#endif

    class PlugFrame final : public IPlugFrame
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID queried, void** object) override
        {
            if (provide<FUnknown> (queried, object, this) || provide<IPlugFrame> (queried, object, this))
                return kResultOk;

#if JUCE_LINUX
            // The Linux run loop is handed out through the frame's queryInterface, as the view
            // asks for it there.
            if (provide<Linux::IRunLoop> (queried, object, &runLoop))
                return kResultOk;
#endif
            *object = nullptr;
            return kNoInterface;
        }

        TARNWICK_HOST_OWNED_REFCOUNT

        tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
        {
            // window is null whenever no view is attached, so requests made then are refused.
            if (view == nullptr || newSize == nullptr || window == nullptr)
                return kInvalidArgument;

            // Counts only requests that pass the checks above.
            ++resizeRequests;
            // The window takes the size first; then the view hears it through onSize, and its
            // answer becomes the result of the request.
            window->setSize (newSize->getWidth(), newSize->getHeight());
            return view->onSize (newSize);
        }

        NativeWindow* window = nullptr;
        int resizeRequests = 0;

#if JUCE_LINUX
        RunLoop runLoop;
#endif
    };

#undef TARNWICK_HOST_OWNED_REFCOUNT
} // namespace

//==============================================================================
struct ViewHost::Impl
{
    // The view closes first, then the controller drops its pointer to handler, which is destroyed
    // along with Impl.
    ~Impl()
    {
        closeView();

        if (instance != nullptr)
            instance->controller->setComponentHandler (nullptr);
    }

    // removed runs while the native window still exists. frame.window is cleared before the window
    // is reset, so a later resize request gets kInvalidArgument instead of reaching a destroyed
    // window.
    void closeView()
    {
        if (view != nullptr)
        {
            view->removed();
            view->setFrame (nullptr);
            view = nullptr;
        }

        frame.window = nullptr;
        window.reset();
    }

    // Declared in the order they are taken down in reverse: the module outlives the instance, which
    // outlives its view.
    std::unique_ptr<PluginModule> module;
    std::unique_ptr<ConnectedInstance> instance;
    ComponentHandler handler;
    PlugFrame frame;
    std::unique_ptr<NativeWindow> window;
    IPtr<IPlugView> view;
};

ViewHost::ViewHost (std::unique_ptr<Impl> i)
    : impl (std::move (i))
{
}

ViewHost::~ViewHost() = default;

std::unique_ptr<ViewHost> ViewHost::load (const juce::File& bundle, juce::String& error)
{
    // The window manager's atoms come first; their failure is reported as the display named by
    // DISPLAY not opening.
    if (! NativeWindow::createWindowManagerAtoms())
    {
        error = "cannot open the display \"" + juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) + "\"";
        return {};
    }

    auto impl = std::make_unique<Impl>();
    impl->module = PluginModule::open (bundle, error);

    // The error was already set by open; the partly filled impl is destroyed on return.
    if (impl->module == nullptr)
        return {};

    impl->instance = impl->module->createInstance (error);

    if (impl->instance == nullptr)
        return {};

    // Edits are recorded only from here on.
    impl->instance->controller->setComponentHandler (&impl->handler);
    return std::unique_ptr<ViewHost> (new ViewHost (std::move (impl)));
}

//==============================================================================
juce::MemoryBlock ViewHost::getComponentState()
{
    // The SDK's MemoryStream grows as getState writes; the result of getState is not checked, and
    // the bytes are copied out into the MemoryBlock.
    MemoryStream stream;
    impl->instance->component->getState (&stream);
    return { stream.getData(), (size_t) stream.getSize() };
}

void ViewHost::setComponentState (const juce::MemoryBlock& state)
{
    // The stream needs writable memory, so it reads from a copy of the caller's block.
    auto copy = state;
    MemoryStream stream (copy.getData(), (TSize) copy.getSize());
    impl->instance->component->setState (&stream);
    // Rewinds so the controller reads the same bytes from the start.
    stream.seek (0, IBStream::kIBSeekSet, nullptr);
    impl->instance->controller->setComponentState (&stream);
}

double ViewHost::getParameter (juce::uint32 id) const
{
    return impl->instance->controller->getParamNormalized ((Vst::ParamID) id);
}

const std::vector<ViewHost::Edit>& ViewHost::getEdits() const noexcept
{
    return impl->handler.edits;
}

void ViewHost::clearEdits()
{
    impl->handler.edits.clear();
}

int ViewHost::getDirtyReports() const noexcept
{
    return impl->handler.dirtyReports.load();
}

//==============================================================================
bool ViewHost::openView (juce::String& error, NativeWindow::Keys keys)
{
    // Any open view and its window go first, so there is at most one of each.
    closeView();

    // owned adopts the reference that createView returns rather than adding one.
    IPtr<IPlugView> view = owned (impl->instance->controller->createView (Vst::ViewType::kEditor));

    if (view == nullptr)
    {
        error = "the controller creates no editor view";
        return false;
    }

    if (view->isPlatformTypeSupported (NativeWindow::getPlatformType()) != kResultTrue)
    {
        error = juce::String ("the view does not support the platform type ") + NativeWindow::getPlatformType();
        return false;
    }

    // The frame is set before getSize and attached. frame.window is still null, so resize requests
    // made until the window exists are refused.
    view->setFrame (&impl->frame);
    ViewRect size;
    view->getSize (&size);
    // The window opens at the view's own size; on failure, NativeWindow::open sets the error.
    impl->window = NativeWindow::open (size.getWidth(), size.getHeight(), error, keys);

    if (impl->window == nullptr)
    {
        view->setFrame (nullptr);
        return false;
    }

    // From here on, resize requests reach the window.
    impl->frame.window = impl->window.get();

    if (view->attached (impl->window->getHandle(), NativeWindow::getPlatformType()) != kResultTrue)
    {
        error = "the view refused to attach to the host's window";
        view->setFrame (nullptr);
        impl->frame.window = nullptr;
        impl->window.reset();
        return false;
    }

    // Kept only on success; on the failure paths the local IPtr releases the view.
    impl->view = view;
    return true;
}

void ViewHost::closeView()
{
    impl->closeView();
}

IPlugView* ViewHost::getView() const noexcept
{
    return impl->view.get();
}

juce::Rectangle<int> ViewHost::resizeView (int width, int height)
{
    jassert (impl->view != nullptr);
    ViewRect size (0, 0, width, height);

    // checkSizeConstraint may change the size. If it refuses, nothing is resized and an empty
    // rectangle is returned. A request for 500×300 that the view adjusts to 500×320 gives the
    // window and view 500×320 and returns that.
    if (impl->view->checkSizeConstraint (&size) != kResultTrue)
        return {};

    imposeSize (size.getWidth(), size.getHeight());
    return { size.getWidth(), size.getHeight() };
}

void ViewHost::imposeSize (int width, int height)
{
    jassert (impl->view != nullptr);
    ViewRect size (0, 0, width, height);
    impl->window->setSize (width, height);
    // The result of onSize is ignored.
    impl->view->onSize (&size);
}

int ViewHost::getResizeRequests() const noexcept
{
    return impl->frame.resizeRequests;
}

NativeWindow& ViewHost::getWindow()
{
    jassert (impl->window != nullptr);
    return *impl->window;
}

void ViewHost::drag (juce::Point<int> from, juce::Point<int> to, const std::function<void()>& atPress)
{
    auto& window = getWindow();
    window.sendMouse (NativeWindow::Mouse::move, from);
    // The pause lets the view see the pointer hover before the press.
    runFor (100);
    window.sendMouse (NativeWindow::Mouse::press, from);

    if (atPress != nullptr)
        atPress();

    runFor (100);

    // Equal points skip the moves, making this a click.
    if (from != to)
    {
        for (int step = 1; step <= 8; ++step)
        {
            // Multiplies before dividing: from (0,0) to (100,20), step 3 gives (37,7), and step 8
            // lands exactly on to.
            window.sendMouse (NativeWindow::Mouse::move, from + (to - from) * step / 8);
            runFor (40);
        }
    }

    window.sendMouse (NativeWindow::Mouse::release, to);
    runFor (100);
}

void ViewHost::runFor (int milliseconds)
{
    // A negative duration is taken as 0. end is an unsigned counter value.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();
        // Each slice waits at most 10 ms, and jmin (end, now) keeps the remainder from wrapping:
        // runFor (25) waits about 10, 10 and 5, then makes a final pass with 0.
        const auto wait = (int) juce::jmin ((juce::uint32) 10, end - juce::jmin (end, now));

#if JUCE_LINUX
        // On Linux the run loop's poll does the waiting, and the window's queued events are then
        // drained without waiting.
        impl->frame.runLoop.dispatch (wait);

        if (impl->window != nullptr)
            impl->window->dispatchEvents (0);
#else
        if (impl->window != nullptr)
            impl->window->dispatchEvents (wait);
        else
            juce::Thread::sleep (wait);
#endif

        // Tested after dispatching, so even runFor (0) makes one pass.
        if (now >= end)
            break;
    }
}
