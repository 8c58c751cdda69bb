/*
 * Checks the factory presets that are embedded as resources: their list and names, the lookup of
 * raw bytes, the exact text form of each XML document, the curve data some presets share, and what
 * loading one does to a TarnwickProcessor. The helpers go from a list index to the resource name
 * in factoryPresets(), then to bytes through findEmbeddedResource, then to text and parsed XML.
 * The two last tests close the loop: saving a loaded preset must write back its own document byte
 * for byte, and an index outside the list must leave the processor's state and its "Init" name
 * untouched.
 */
#include <gtest/gtest.h>

#include "StateHelpers.h"
#include "processor/FactoryPresets.h"
#include "processor/Parameters.h"
#include "processor/TarnwickProcessor.h"

namespace
{
    using StateHelpers::plain;
    using StateHelpers::setPlain;

    namespace P = ParameterIds;

    // Fetches the raw document of the preset at that list position and decodes it as UTF-8;
    // findEmbeddedResource fills in the byte count through the reference.
    juce::String documentText (int index)
    {
        int size = 0;
        const auto* data = findEmbeddedResource (factoryPresets()[(size_t) index].second, size);
        return juce::String::fromUTF8 (data, size);
    }

    // The name must be in factoryPresetNames(), since the result of indexOf is used directly as
    // the list index.
    std::unique_ptr<juce::XmlElement> document (const juce::String& name)
    {
        return juce::parseXML (documentText (factoryPresetNames().indexOf (name)));
    }

    // Returns one curve attribute of the preset's CURVES child, e.g. "b0c2", as the
    // space-separated text stored in the file.
    juce::String curves (const juce::String& preset, const juce::String& key)
    {
        return document (preset)->getChildByName ("CURVES")->getStringAttribute (key);
    }

    // Keys run slot by slot, and within each slot through curves 0 to numCurves - 1, with both
    // slot bounds inclusive; curveKeys (0, 0) gives only the curves of slot 0. The file-form test
    // relies on this order matching the order of the attributes in each document.
    juce::StringArray curveKeys (int firstSlot, int lastSlot)
    {
        juce::StringArray keys;
        for (int slot = firstSlot; slot <= lastSlot; ++slot)
            for (int curve = 0; curve < CurveModel::numCurves; ++curve)
                keys.add (TarnwickProcessor::curveKey (slot, curve));
        return keys;
    }

    // Counts the digits after the first dot: "0.254" gives 3, "1" gives 0 and "0.344352" gives 6.
    int decimals (const juce::String& token)
    {
        return token.containsChar ('.') ? token.fromFirstOccurrenceOf (".", false, false).length() : 0;
    }
} // namespace

TEST (FactoryPresets, ListInNaturalOrder)
{
    // Ordered so that a shorter name comes before the longer names it begins, e.g. "Room Clean"
    // before "Room Clean Caos". There are 43 entries, which the out-of-range test relies on.
    const juce::StringArray expected {
        "Bubble Drums", "Caos Drumk", "Clean Chill", "Clean Radio", "Dark Room PP", "Ghosty", "Init Only PAN",
        "Lazer Luv", "Low Driver", "Meow Transient Dist", "Metal Dark Room", "Resonator Blend", "Resonator Split",
        "Resonator Subtle", "Resonator Tonka", "Resonator Warm Heavy", "Room Clean", "Room Clean Caos", "Room Coder",
        "Room Damper", "Room Hell", "Room Hit", "Room Morrow", "Room Radio", "Room Road", "Room Spring", "Room Tube",
        "Room Tube Duo", "Unreal Angel", "Unreal Call", "Unreal Dist", "Unreal Falling", "Unreal Forsaken",
        "Unreal High", "Unreal Sartunal", "Unreal Scream", "Unreal Tribal", "Unreal Voices", "Warm Beast",
        "Warm Black Room", "Warm Hellish", "Warm Kill Bass", "Warm Solid"
    };

    EXPECT_EQ (factoryPresetNames(), expected);
    ASSERT_EQ (factoryPresets().size(), (size_t) expected.size());

    for (int i = 0; i < expected.size(); ++i)
    {
        const auto& [name, resource] = factoryPresets()[(size_t) i];
        EXPECT_EQ (name, expected[i]);
        // The resource name is the display name with spaces turned into underscores plus a
        // "_tkpreset" suffix: "Bubble Drums" becomes "Bubble_Drums_tkpreset".
        EXPECT_EQ (juce::String (resource), name.replaceCharacter (' ', '_') + "_tkpreset");
    }

    // Built once: later calls hand out the same objects.
    EXPECT_EQ (&factoryPresets(), &factoryPresets());
    EXPECT_EQ (&factoryPresetNames(), &factoryPresetNames());
}

TEST (FactoryPresets, ResourceLookup)
{
    // Null, empty, a name without the suffix and a file-style name with a dot all miss. size
    // starts at 123 to show that a miss writes 0 into it rather than leaving it as it was.
    for (const char* missing : { (const char*) nullptr, "", "Bubble_Drums", "Bubble Drums.tkpreset" })
    {
        int size = 123;
        EXPECT_EQ (findEmbeddedResource (missing, size), nullptr);
        EXPECT_EQ (size, 0);
    }

    int size = 0;
    const auto* data = findEmbeddedResource ("Bubble_Drums_tkpreset", size);
    ASSERT_NE (data, nullptr);
    // The exact byte count pins the document down, CR LF pairs included.
    EXPECT_EQ (size, 2881);
    EXPECT_TRUE (juce::String::fromUTF8 (data, size).startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMS presetName=\"Bubble Drums\">\r\n"));
}

TEST (FactoryPresets, DocumentsHaveThePresetFileForm)
{
    TarnwickProcessor processor;
    juce::StringArray curveAttributes = curveKeys (0, CurveModel::numSlots - 1);
    curveAttributes.add ("state");

    for (int i = 0; i < (int) factoryPresets().size(); ++i)
    {
        const auto& name = factoryPresets()[(size_t) i].first;
        SCOPED_TRACE (name);
        const auto text = documentText (i);

        // Every document must fall within these byte bounds.
        EXPECT_GE (text.getNumBytesAsUTF8(), 2230u);
        EXPECT_LE (text.getNumBytesAsUTF8(), 2914u);
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMS presetName=\"" + name + "\">\r\n"));
        EXPECT_TRUE (text.endsWith ("\r\n</PARAMS>\r\n"));
        // Once every CR LF pair is removed, any CR or LF still present would be a line break of
        // another kind.
        EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "a line not ended by CR LF";

        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getNumAttributes(), 1);

        juce::StringArray ids;
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = param->getStringAttribute ("id");
            ids.add (id);

            // The float that the parameter holds after snapping to its step, widened to double.
            const auto value = param->getStringAttribute ("value");
            // The text must be exactly how juce::var prints the stored float widened to double,
            // and the float must already lie on the parameter's step grid. Loading then loses
            // nothing, and saving writes the same text back.
            const auto held = (float) value.getDoubleValue();
            EXPECT_EQ (value, juce::var ((double) held).toString()) << id;
            EXPECT_EQ (processor.parameters.getParameter (id)->getNormalisableRange().snapToLegalValue (held), held) << id;
        }

        // sort (false) is a case-sensitive sort, so the PARAM children must appear in that order.
        // "Metal Dark Room" has no pingPong or width at all, and "Dark Room PP" has them at the
        // end, after the sorted rest.
        juce::StringArray expectedIds (ParameterIds::all, juce::numElementsInArray (ParameterIds::all));
        expectedIds.sort (false);
        if (name == "Metal Dark Room" || name == "Dark Room PP")
        {
            expectedIds.removeString ("pingPong");
            expectedIds.removeString ("width");
            if (name == "Dark Room PP")
                expectedIds.addArray (juce::StringArray { "pingPong", "width" });
        }
        EXPECT_EQ (ids, expectedIds);

        // CURVES must be the single last child, after every PARAM.
        EXPECT_EQ (xml->getNumChildElements(), ids.size() + 1);
        const auto* curveElement = xml->getChildElement (ids.size());
        ASSERT_TRUE (curveElement != nullptr && curveElement->hasTagName ("CURVES"));
        // Its attributes are every curve key of every slot, in curveKeys order, followed by
        // "state".
        ASSERT_EQ (curveElement->getNumAttributes(), curveAttributes.size());

        for (int a = 0; a < curveAttributes.size(); ++a)
        {
            const auto key = curveElement->getAttributeName (a);
            EXPECT_EQ (key, curveAttributes[a]);
            const auto tokens = TarnwickProcessor::splitTokens (curveElement->getAttributeValue (a));
            // Each attribute holds one token per band.
            ASSERT_EQ (tokens.size(), CurveModel::numBands) << key;

            for (const auto& token : tokens)
            {
                const auto value = token.getFloatValue();
                // "state" tokens must all be 0. Curve 0 values must lie in 0 to 1 with at most
                // three decimals. Other curves may carry more decimals only between 0.2 and 0.8,
                // as with the six-decimal values of "Bubble Drums".
                if (key == "state")
                    EXPECT_EQ (token, "0");
                else if (key.endsWith ("c0"))
                    EXPECT_TRUE (decimals (token) <= 3 && value >= 0.0f && value <= 1.0f) << key << " " << token;
                else
                    EXPECT_TRUE (value >= 0.0f && value <= 1.0f && (decimals (token) <= 3 || (value >= 0.2f && value <= 0.8f))) << key << " " << token;
            }
        }
    }
}

// Within each group, the listed keys must match the first preset's values exactly. curveKeys (1,
// 7) leaves slot 0 free, so "Init Only PAN" and "Room Clean" share slots 1 to 7 yet differ in
// b0c2.
TEST (FactoryPresets, SharedCurves)
{
    struct Sharing
    {
        juce::StringArray presets;
        juce::StringArray keys;
    };

    const Sharing sharings[] {
        { { "Room Clean", "Room Coder", "Room Morrow", "Room Road", "Room Spring", "Room Tube", "Room Tube Duo", "Unreal Call", "Warm Beast" }, curveKeys (0, 7) },
        { { "Room Clean", "Init Only PAN", "Lazer Luv" }, curveKeys (1, 7) },
        { { "Clean Radio", "Room Clean Caos" }, curveKeys (0, 7) },
        { { "Clean Radio", "Room Radio" }, curveKeys (1, 7) },
        { { "Warm Black Room", "Warm Kill Bass" }, curveKeys (0, 7) },
        { { "Dark Room PP", "Metal Dark Room" }, curveKeys (1, 7) },
        { { "Resonator Subtle", "Unreal High" }, curveKeys (0, 0) },
    };

    for (const auto& sharing : sharings)
        for (const auto& key : sharing.keys)
            for (const auto& preset : sharing.presets)
                EXPECT_EQ (curves (preset, key), curves (sharing.presets[0], key)) << preset << " " << key;

    const juce::String zeros ("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
    const juce::String centre ("0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5");
    const juce::String radio ("0 0 0 0 0 0 0 0 0 0 1 1 1 0 0 0");

    const std::tuple<const char*, const char*, juce::String> rows[] {
        { "Init Only PAN", "b0c0", zeros },
        { "Init Only PAN", "b0c2", "0.5 0.5 0.5 0.5 1 0.5 0.5 0 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5" },
        { "Room Clean", "b0c0", zeros },
        { "Room Clean", "b0c2", "0.5 0.5 0.5 0.5 0.5 0.73 0.254 0.613 1 0 0.387 1 0.782 0 0.258 1" },
        { "Lazer Luv", "b0c2", "0.508 0.508 0.496 0.496 0.492 0.492 0.476 0.476 0.48 0.488 0.488 0.492 0.488 0.484 0.48 0.492" },
        { "Clean Radio", "b0c0", radio },
        { "Room Radio", "b0c0", radio },
        { "Clean Radio", "b0c2", centre },
        { "Room Radio", "b0c2", "0.5 0.5 0.5 0.81 0.935 0.871 0.5 0 0 0.5 0.5 0.5 0.5 0.5 0.5 0.5" },
        { "Bubble Drums", "b0c0", "0.056 0.157 0.27 0.387 0.552 0.96 0.367 0.552 0.81 0.218 0.407 0.435 0.258 0.105 0.601 0.407" },
        { "Bubble Drums", "b0c2", "0.344352 0.580575 0.39322 0.58786 0.214417 0.74165 0.633614 0.585623 0.222346 0.378713 0.687994 0.300498 0.767584 0.686218 0.288731 0.208634" },
    };

    for (const auto& [preset, key, text] : rows)
        EXPECT_EQ (curves (preset, key), text) << preset << " " << key;

    // Only slot 0 of "Clean Radio" has a non-zero curve 0, the radio shape; curve 0 of every later
    // slot is all zeros.
    for (int slot = 1; slot < CurveModel::numSlots; ++slot)
        EXPECT_EQ (curves ("Clean Radio", TarnwickProcessor::curveKey (slot, 0)), zeros);
}

// Each row gives one preset's plain values, in the order of factoryPresetNames(). Its columns
// follow ParameterIds::all, split on whitespace by fromTokens.
TEST (FactoryPresets, EachLoadsWithItsValuesAndName)
{
    // filter scale warp tonal release feedback smoothing inKey morph processing hp pingPong width mix output,
    // in the order of ParameterIds::all. "Metal Dark Room" has no pingPong and width: they take their defaults.
    const char* const rows[] {
        "2 11.2 0 0 0 33.6 99 1 0 0 26 1 45.6 100 2.7",
        "2 71.9 0 0 0 49.2 220 1 63.23 1 122 1 76.2 36.2 2.2",
        "2 66.1 0 0 0 32.4 150 1 83.41 0 124 1 93.5 35.3 1",
        "2 -26.4 0 0 0 34 0 1 0 0 10 1 38.4 100 2",
        "1 41.7 1 0 0 80.3 74 1 36.06 1 44 1 100 41.5 -0.5",
        "2 25.6 0 0 0 64.4 172 1 94.97 0 98 1 71 49.4 0",
        "2 0 0 0 0 0 0 0 0 0 10 0 100 100 0",
        "2 35.5 0 0 0 0 97 0 55.26 0 110 0 100 100 0",
        "2 33.9 0 0 0 50.3 52 1 45.09 1 66 1 143.6 28.1 1",
        "2 30.4 1 1 0 50.2 280 1 54.11 1 10 0 138 45.9 0",
        "1 41.7 1 0 0 64.6 74 1 36.06 0 44 0 100 42 0",
        "0 70 1 1 1 56.8 54 1 18.95 0 122 1 125.6 4 -3.2",
        "2 59.3 1 1 1 55 252 1 100 1 41 0 94.6 19.3 -4.3",
        "2 27.1 0 1 1 58 295 0 8.23 0 10 0 133.5 1 -1.3",
        "2 98.2 0 1 1 31.5 261 1 19.68 1 42 0 128.3 53.4 -5.8",
        "0 35.5 1 1 1 20.2 58 1 13.54 1 148 0 75.8 44.8 -5.5",
        "2 2 0 0 0 32 66 0 81.2 0 10 1 20 100 4.6",
        "2 -32.8 0 1 1 29.2 0 1 50.8 0 10 1 98.4 100 -3.2",
        "1 2 0 0 0 83.2 23 0 51.6 0 170 0 100 100 -7.2",
        "2 24.3 0 0 0 21.4 120 1 15.47 0 75 0 119.3 26.9 0",
        "0 45.7 1 1 0 70.9 53 1 60.51 0 40 0 110.8 66.2 -5.5",
        "0 -43.6 0 1 0 67.9 13 1 36.11 0 42 1 140.7 98.2 1.3",
        "2 0 0 0 0 100 0 0 0 0 10 0 84.8 100 -12.2",
        "2 -5.6 0 0 0 44.4 0 1 0 0 10 0 38.4 100 2",
        "0 5 0 0 0 72.4 0 0 53.07 0 10 0 100 100 -0.9",
        "2 100 1 0 1 83.2 0 1 35.2 0 10 1 67 100 0",
        "1 1 0 0 0 88 0 0 49.07 0 10 0 84.8 100 -4.9",
        "1 1 0 0 0 88 0 0 67.87 0 10 1 84.8 100 -2.5",
        "0 35.3 0 0 0 63.6 226 1 64.88 0 84 1 61.6 75.4 3.9",
        "1 43.2 0 0 0 68.4 15 0 73.2 0 29 1 200 71.1 -6.5",
        "2 27.4 0 0 0 78.1 22 1 89.83 1 44 0 136.9 54.9 0",
        "1 45.6 0 0 0 46.3 269 1 31.71 0 45 1 147 47.3 0",
        "2 48.6 0 0 0 76.8 204 1 57.4 0 145 1 147.3 71.9 2.5",
        "2 27.1 0 0 0 62.4 295 1 13.83 0 42 0 133.5 53.2 1",
        "2 56.8 0 0 0 84.9 236 1 62.44 1 80 1 85.3 60.5 -1.4",
        "2 89.2 0 0 0 52.7 286 1 69.19 1 69 0 136.8 28.2 0.1",
        "2 94.9 0 0 0 70.9 71 1 74.21 1 51 0 72.5 40.4 0.1",
        "0 73 0 0 0 29.1 277 1 20.83 0 61 1 144.1 72.8 2.7",
        "1 0 0 0 0 48.8 0 0 67.87 1 10 0 84.8 100 -6.5",
        "0 46.6 1 0 0 69.7 185 1 53.17 1 98 0 95.7 100 1.2",
        "2 27.9 0 0 0 49.8 1 1 34.83 1 77 0 124.6 32.3 1",
        "0 22 1 0 0 63.3 185 1 25.98 1 98 0 95.7 100 0",
        "2 81 1 0 0 23.9 74 1 18.16 1 146 0 95.5 43.2 1",
    };

    ASSERT_EQ (factoryPresetNames().size(), juce::numElementsInArray (rows));
    TarnwickProcessor processor;

    for (int i = 0; i < factoryPresetNames().size(); ++i)
    {
        SCOPED_TRACE (factoryPresetNames()[i]);

        // Leave something behind that the preset must undo.
        setPlain (processor, P::pingPong, 1.0f);
        setPlain (processor, P::width, 150.0f);
        for (auto& state : processor.bandState)
            state = CurveModel::bandLocked;

        // Loading must also clear the modified flag and set the preset name.
        processor.loadFactoryPreset (i);

        EXPECT_EQ (processor.getPresetName(), factoryPresetNames()[i]);
        EXPECT_FALSE (processor.isModified());

        const auto values = juce::StringArray::fromTokens (rows[i], false);
        // The tolerance allows for the float rounding of the values parsed from the rows.
        for (int p = 0; p < values.size(); ++p)
            EXPECT_NEAR (plain (processor, P::all[p]), values[p].getFloatValue(), 1.0e-4f) << P::all[p];

        // Loading turns every band back on, whatever state it was left in.
        for (auto& state : processor.bandState)
            EXPECT_EQ (state.load(), CurveModel::bandOn);
    }
}

// Saves each loaded preset the way the plug-in does and compares the result with the embedded
// document.
TEST (FactoryPresets, DocumentsAreWhatSavingThemWrites)
{
    for (int i = 0; i < factoryPresetNames().size(); ++i)
    {
        const auto name = factoryPresetNames()[i];
        SCOPED_TRACE (name);
        TarnwickProcessor processor;
        processor.loadFactoryPreset (i);
        auto state = processor.getFullState();

        // Every value as its parameter holds it now, which is what a save after any change writes;
        // the two children that loading adds to "Metal Dark Room" are not in its document.
        for (int c = state.getNumChildren(); --c >= 0;)
        {
            auto child = state.getChild (c);
            if (! child.hasType ("PARAM"))
                continue;

            const auto id = child.getProperty ("id").toString();
            if (name == "Metal Dark Room" && (id == P::pingPong || id == P::width))
                state.removeChild (c, nullptr);
            else
                child.setProperty ("value", (double) plain (processor, id.toRawUTF8()), nullptr);
        }

        juce::MemoryOutputStream written;
        state.createXml()->writeTo (written);
        // The comparison covers the whole text: header, attribute order, number text and CR LF
        // line ends.
        EXPECT_EQ (written.toString(), documentText (i));
    }
}

TEST (FactoryPresets, IndexOutsideTheListChangesNothing)
{
    TarnwickProcessor processor;
    setPlain (processor, P::feedback, 12.3f);
    const auto before = processor.getFullState();

    // -1 is below the list, 43 is one past the last of the 43 presets, and the minimum int is an
    // extreme case. Each must be ignored, keeping the earlier feedback change and the "Init" name.
    for (const int index : { -1, 43, std::numeric_limits<int>::min() })
    {
        processor.loadFactoryPreset (index);
        EXPECT_TRUE (processor.getFullState().isEquivalentTo (before)) << index;
        EXPECT_EQ (processor.getPresetName(), "Init");
    }
}
