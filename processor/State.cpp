#include "TarnwickProcessor.h"

#include "StateXml.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
    const juce::Identifier paramType ("PARAM");
    const juce::Identifier curvesType ("CURVES");
    const juce::Identifier idProperty ("id");
    const juce::Identifier valueProperty ("value");
    const juce::Identifier stateProperty ("state");
    const juce::Identifier mixLockedProperty ("mixLocked");
    const juce::Identifier editorWidthProperty ("editorWidth");

    // The sixteen band texts joined by single spaces.
    template <typename TextOfBand>
    juce::String joinBands (TextOfBand&& textOfBand)
    {
        juce::String text;

        for (int band = 0; band < CurveModel::numBands; ++band)
            text << textOfBand (band) << ' ';

        return text.trimEnd();
    }

    // Only the first sixteen tokens are read, so the text is cut after them before it is split:
    // an attribute of millions of numbers would otherwise become millions of strings.
    juce::StringArray bandTokens (const juce::var& value)
    {
        const auto text = value.toString();
        auto end = text.getCharPointer();

        // getAndAdvance, unlike ++, never steps past the end of a text cut inside a character.
        for (int spaces = 0; ! end.isEmpty(); end.getAndAdvance())
            if (*end == ' ' && ++spaces == CurveModel::numBands)
                break;

        return TarnwickProcessor::splitTokens (juce::String (text.getCharPointer(), end));
    }

    template <typename Store>
    void readBands (const juce::var& value, Store&& store)
    {
        const auto tokens = bandTokens (value);

        for (int band = 0; band < juce::jmin (tokens.size(), CurveModel::numBands); ++band)
            store (band, tokens[band]);
    }

    float readCurveValue (const juce::String& token)
    {
        return CurveModel::limitedValue (token.getFloatValue());
    }

    // The audio path turns a curve value into whole samples, so a value that comes back from a
    // saved state one float away can move an echo by a sample. Six significant digits, as states
    // have always been written, wherever they read back to the very same float (the band view's
    // thousandths, anything loaded from such a text); otherwise the fewest further digits that
    // do, nine at most, enough for any float. Earlier versions read the longer numbers alike.
    juce::String curveValueText (float value)
    {
        const juce::String sixDigits (value);

        if (readCurveValue (sixDigits) == value)
            return sixDigits;

        char text[32];

        for (int digits = 7;; ++digits)
        {
            const auto end = std::to_chars (std::begin (text), std::end (text), value, std::chars_format::general, digits).ptr;
            const juce::String longer (text, (size_t) (end - text));

            if (digits == std::numeric_limits<float>::max_digits10 || readCurveValue (longer) == value)
                return longer;
        }
    }
} // namespace

//==============================================================================
juce::String TarnwickProcessor::curveKey (int slot, int curve)
{
    return "b" + juce::String (slot) + "c" + juce::String (curve == CurveModel::panCurve ? 2 : curve);
}

juce::StringArray TarnwickProcessor::splitTokens (const juce::var& value)
{
    juce::StringArray tokens;
    tokens.addTokens (value.toString(), " ", "");
    return tokens;
}

juce::ValueTree TarnwickProcessor::getFullState()
{
    auto state = parameters.copyState();
    juce::ValueTree curves (curvesType);

    for (int slot = 0; slot < CurveModel::numSlots; ++slot)
        for (int curve = 0; curve < CurveModel::numCurves; ++curve)
            curves.setProperty (curveKey (slot, curve), curveText (slot, curve), nullptr);

    curves.setProperty (stateProperty, joinBands ([this] (int band)
                                                  { return juce::String (bandState[band].load()); }),
                        nullptr);

    state.appendChild (curves, nullptr);
    return state;
}

// An open editor takes a full state some fifteen times a second, and formatting its 256 numbers was
// most of the cost. A curve's text is a function of its values alone (JUCE formats them in the classic
// locale), so it is formatted again only when a value's bits changed. The host's thread may take a
// full state while the editor does, hence the lock.
juce::String TarnwickProcessor::curveText (int slot, int curve)
{
    float values[CurveModel::numBands];

    for (int band = 0; band < CurveModel::numBands; ++band)
        values[band] = curveSlots[slot][curve][band].load();

    const juce::ScopedLock lock (curveTextLock);
    auto& cached = curveTexts[slot][curve];

    if (cached.text.isEmpty() || std::memcmp (values, cached.values, sizeof (values)) != 0)
    {
        cached.text = joinBands ([&values] (int band)
                                 { return curveValueText (values[band]); });
        std::memcpy (cached.values, values, sizeof (values));
    }

    return cached.text;
}

void TarnwickProcessor::applyState (juce::ValueTree tree)
{
    if (! tree.isValid() || ! tree.hasType (parameters.state.getType()))
        return;

    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        if (! tree.getChildWithProperty (idProperty, ranged->paramID).isValid())
        {
            juce::ValueTree param (paramType);
            param.setProperty (idProperty, ranged->paramID, nullptr);
            param.setProperty (valueProperty, (double) ranged->convertFrom0to1 (ranged->getDefaultValue()), nullptr);
            tree.appendChild (param, nullptr);
        }
    }

    // JUCE's range lets a not-a-number value through to the parameter, from where it would reach
    // the audio path and every later save. The parameter state takes the last child with an id.
    for (auto child : tree)
        if (parameters.getParameter (child[idProperty].toString()) != nullptr && std::isnan ((float) child[valueProperty]))
            child.setProperty (valueProperty, 0.0, nullptr);

    auto curves = tree.getChildWithName (curvesType);

    if (curves.isValid())
    {
        for (int slot = 0; slot < CurveModel::numSlots; ++slot)
            for (int curve = 0; curve < CurveModel::numCurves; ++curve)
                readBands (curves[curveKey (slot, curve)], [&] (int band, const juce::String& token)
                           { curveSlots[slot][curve][band].store (readCurveValue (token)); });

        // strtol, unlike atoi, is defined for numbers beyond an int: they clamp like any other.
        readBands (curves[stateProperty], [this] (int band, const juce::String& token)
                   { bandState[band].store ((int) juce::jlimit (0L, 2L, std::strtol (token.toRawUTF8(), nullptr, 10))); });
    }

    // Every "CURVES" goes, not just the one read: another left in the parameter state would be
    // written out ahead of the fresh one and read in its place at the next restore, losing the
    // curves edited since.
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).hasType (curvesType))
            tree.removeChild (i, nullptr);

    parameters.replaceState (tree);
}

//==============================================================================
void TarnwickProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = getFullState();
    tree.setProperty (mixLockedProperty, mixLocked.load(), nullptr);
    tree.setProperty (editorWidthProperty, editorWidth, nullptr);

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void TarnwickProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = StateXml::parseBlob (data, sizeInBytes);

    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    mixLocked.store ((bool) tree.getProperty (mixLockedProperty, false));
    editorWidth = (int) tree.getProperty (editorWidthProperty, 0);
    tree.removeProperty (mixLockedProperty, nullptr);
    tree.removeProperty (editorWidthProperty, nullptr);

    applyState (tree);
    markClean();
    hostKnownState = stateBeyondParameters (referenceSnapshot);
}

juce::ValueTree TarnwickProcessor::stateBeyondParameters (const juce::ValueTree& full) const
{
    auto tree = full.createCopy();

    for (auto child : tree)
        if (child.hasType (paramType))
            child.removeProperty (valueProperty, nullptr);

    tree.setProperty (mixLockedProperty, mixLocked.load(), nullptr);
    return tree;
}

void TarnwickProcessor::reportStateChange (const juce::ValueTree& full)
{
    auto beyond = stateBeyondParameters (full);

    if (beyond.isEquivalentTo (hostKnownState))
        return;

    hostKnownState = beyond;
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}
