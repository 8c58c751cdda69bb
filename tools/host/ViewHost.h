#pragma once

#include "NativeWindow.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace Steinberg
{
    class IPlugView;
}

/** One instance of a VST3 plug-in with its editor view open in a window of the host's own, reached
    through the SDK's interfaces alone, as a host reaches it: the component and its controller,
    connected; a component handler that records every edit the view makes and every report that the
    state changed; the view attached to a top-level NativeWindow through a plug-in frame that
    honours the view's own resize requests and, on Linux, gives the view the host's run loop.

    Everything runs on the calling thread, which stands for the host's UI thread: the view only
    paints and takes input while runFor() runs.
*/
class ViewHost
{
public:
    /** Loads the bundle and instantiates its audio class; nullptr, with a message, when that fails. */
    static std::unique_ptr<ViewHost> load (const juce::File& bundle, juce::String& error);
    ~ViewHost();

    //==============================================================================
    /** The bytes that the component's getState writes, as a host stores them with its project. */
    juce::MemoryBlock getComponentState();

    /** Hands the bytes to the component's setState, then to the controller's setComponentState. */
    void setComponentState (const juce::MemoryBlock& state);

    /** The controller's normalised value of a parameter. */
    double getParameter (juce::uint32 id) const;

    enum class EditKind
    {
        begin,
        perform,
        end
    };

    /** One call of the component handler's beginEdit, performEdit or endEdit. */
    struct Edit
    {
        EditKind kind;
        juce::uint32 id;
        double value;
    };

    /** Every edit received since the instance was created or the list was last cleared, in order. */
    const std::vector<Edit>& getEdits() const noexcept;
    void clearEdits();

    /** How often the controller has told the host, through IComponentHandler2::setDirty, that the
        instance's state changed in a way that its parameters do not show. */
    int getDirtyReports() const noexcept;

    //==============================================================================
    /** Creates the editor view and attaches it to a new window of the size the view asks for, which
        keeps the keyboard focus as given.
    */
    bool openView (juce::String& error, NativeWindow::Keys keys = NativeWindow::Keys::inWindow);

    /** Detaches and releases the view and closes its window. */
    void closeView();

    /** The open view; nullptr while none is open. */
    Steinberg::IPlugView* getView() const noexcept;

    /** Resizes the view as a host does when the user drags the window's edge: the view's
        checkSizeConstraint adjusts the size, the window takes the result, and onSize tells the view.
        Returns the size the view was given.
    */
    juce::Rectangle<int> resizeView (int width, int height);

    /** Gives the view exactly this size, as a host does whose window manager resizes the window
        freely: the window takes the size and onSize tells the view, with no checkSizeConstraint.
    */
    void imposeSize (int width, int height);

    /** How often the view has asked for a new size through the frame's resizeView. */
    int getResizeRequests() const noexcept;

    /** The window the view is attached to; only while a view is open. */
    NativeWindow& getWindow();

    /** Drags with the window system's pointer and its left button, as a user does: moves to `from`,
        presses, moves to `to` in eight steps and releases there, running the event loop between
        the steps. `from` equal to `to` is a click. `atPress`, when given, runs right after the press
        is sent, before the view has seen it: what a window manager does on a click.
    */
    void drag (juce::Point<int> from, juce::Point<int> to, const std::function<void()>& atPress = {});

    /** Runs the host's event loop for this long: the view's timers, painting and input. */
    void runFor (int milliseconds);

private:
    struct Impl;

    explicit ViewHost (std::unique_ptr<Impl>);

    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewHost)
};
