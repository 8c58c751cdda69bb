#include "FuzzSupport.h"
#include "editor/BandView.h"

#include <cmath>
#include <cstdlib>

namespace
{
    /** A window that draws nowhere and always has the keyboard focus. The value box takes the focus,
        which only a component on the screen can have; a real window would make the fuzzer need a
        display and wait for it at every input.
    */
    class HeadlessPeer final : public juce::ComponentPeer
    {
    public:
        HeadlessPeer (juce::Component& owner, int flags)
            : ComponentPeer (owner, flags)
        {
        }

        void* getNativeHandle() const override { return nullptr; }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        juce::Point<float> localToGlobal (juce::Point<float> position) override { return position + bounds.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> position) override { return position - bounds.getPosition().toFloat(); }
        void setMinimised (bool) override {}
        bool isMinimised() const override { return false; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int> position, bool) const override { return bounds.withZeroOrigin().contains (position); }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return false; }
        void toFront (bool) override {}
        void toBehind (ComponentPeer*) override {}
        bool isFocused() const override { return true; }
        void grabFocus() override {}
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
        void repaint (const juce::Rectangle<int>&) override {}
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return {}; }

    private:
        juce::Rectangle<int> bounds;
    };

    class HeadlessBandView final : public BandView
    {
    public:
        using BandView::BandView;

        juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new HeadlessPeer (*this, styleFlags); }
    };
} // namespace

// Whatever the user types into the band view's value box. The first byte chooses the curve (bit 0),
// tonal mode (bit 1), one band or all bands (bit 2) and the band (the high four bits); the rest is
// the text, typed key by key. Typed values must land in 0..1 as thousandths, on exactly the bands
// that were asked for, and never on a locked band.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || ! juce::CharPointer_UTF8::isValidString ((const char*) data + 1, (int) size - 1))
        return 0;

    auto& processor = FuzzSupport::processor();

    // On the screen, as in the editor. libFuzzer leaves through exit(): the view goes then, and JUCE
    // shuts down after it, deleting the singletons that the inputs created, each of which would
    // otherwise log an assertion.
    static BandView* view = [&processor]
    {
        auto* newView = new HeadlessBandView (processor);
        newView->setSize (928, 300);
        newView->addToDesktop (0);
        newView->setVisible (true);
        std::atexit ([]
                     {
            delete view;
            juce::shutdownJuce_GUI(); });
        return newView;
    }();

    const auto choice = data[0];
    const auto curve = choice & 1;
    const auto tonal = (choice & 2) != 0;
    const auto allBands = (choice & 4) != 0;
    const auto band = choice >> 4;
    const auto lockedBand = (band + 5) % CurveModel::numBands;
    const auto text = juce::String::fromUTF8 ((const char*) data + 1, (int) size - 1);

    const auto parsed = parseBandValue (curve, tonal, text);

    if (parsed != -1.0f && ! (parsed >= 0.0f && parsed <= 1.0f))
        __builtin_trap();

    processor.parameters.getParameter ("tonal")->setValueNotifyingHost (tonal ? 1.0f : 0.0f);
    view->curve = curve;

    constexpr auto untouched = 0.1234f; // not a thousandth, so that any write shows
    for (int i = 0; i < CurveModel::numBands; ++i)
    {
        processor.curveSlots[0][curve][i].store (untouched);
        processor.bandState[i].store (i == lockedBand ? CurveModel::bandLocked : CurveModel::bandOn);
    }

    view->openValueEditor (band, allBands);
    auto* editor = dynamic_cast<juce::TextEditor*> (view->getChildComponent (0));

    for (auto c : text)
        editor->keyPressed (juce::KeyPress (0, {}, c));

    // The box holds what the keys made of the text, which is what Return commits.
    const auto expected = parseBandValue (curve, tonal, editor->getText());
    editor->onReturnKey();

    for (int i = 0; i < CurveModel::numBands; ++i)
    {
        const auto value = processor.curveSlots[0][curve][i].load();
        const auto written = expected >= 0.0f && i != lockedBand && (allBands || i == band);

        if (written ? value != std::round (expected * 1000.0f) / 1000.0f : value != untouched)
            __builtin_trap();
    }

    // What the input posted (the focus change, the caret's timer) is delivered before the next one:
    // a queue that grew at every input would make libFuzzer look for a leak at every input.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    return 0;
}
