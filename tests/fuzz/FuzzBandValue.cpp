#include "FuzzSupport.h"
#include "editor/BandView.h"

#include <cmath>

// Whatever the user types into the band view's value box. The first byte chooses the curve (bit 0),
// tonal mode (bit 1), one band or all bands (bit 2) and the band (the high four bits); the rest is
// the text, typed key by key. Typed values must land in 0..1 as thousandths, on exactly the bands
// that were asked for, and never on a locked band.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || ! juce::CharPointer_UTF8::isValidString ((const char*) data + 1, (int) size - 1))
        return 0;

    auto& processor = FuzzSupport::processor();

    // Never destroyed, like the processor it edits.
    static auto* view = [&processor]
    {
        auto* newView = new BandView (processor);
        newView->setSize (928, 300);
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

    return 0;
}
