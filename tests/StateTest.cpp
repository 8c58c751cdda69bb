/*
 * Checks how a TarnwickProcessor turns its state into a tree and a host blob, and how it reads
 * them back. getFullState builds a PARAMS tree with one PARAM child per parameter and a trailing
 * CURVES child that holds curve and band-state text. applyState reads such a tree, resets
 * parameters the tree leaves out, and turns malformed tokens into bounded values.
 * getStateInformation and setStateInformation wrap that tree as XML between an eight-byte header
 * and a closing zero, and carry mixLocked and editorWidth as root attributes. The helpers build
 * the expected child orders and push an instance off its defaults, so snapshots can show whether a
 * call changed anything.
 */
#include <gtest/gtest.h>

#include "StateHelpers.h"
#include "processor/Parameters.h"
#include "processor/StateXml.h"

#include <cmath>
#include <cstring>

using namespace StateHelpers;

namespace
{
    // Parameter ids sorted by byte value, which is the order of the PARAM children in a new
    // instance's full state. idsInListOrder follows ParameterIds::all instead.
    const juce::StringArray idsInByteOrder { "feedback", "filter", "hp", "inKey", "mix", "morph", "output", "pingPong",
                                             "processing", "release", "scale", "smoothing", "tonal", "warp", "width" };

    // Sixteen zeros, one per band. This is the band-state text of a new instance, and it also
    // fills curve attributes in trees that must be ignored.
    const juce::String allZero = "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";

    /** The "id" of each "PARAM" child, the type of any other. */
    juce::StringArray childNames (const juce::ValueTree& tree)
    {
        juce::StringArray names;

        // PARAM children are named by their id, so a mismatch in an order check names the
        // parameter. Any other child, such as CURVES, is named by its type.
        for (const auto& child : tree)
            names.add (child.hasType ("PARAM") ? child["id"].toString() : child.getType().toString());

        return names;
    }

    // Keeps the tree's own property order, so comparing with a literal list checks order as well
    // as membership.
    juce::StringArray propertyNames (const juce::ValueTree& tree)
    {
        juce::StringArray names;

        for (int i = 0; i < tree.getNumProperties(); ++i)
            names.add (tree.getPropertyName (i).toString());

        return names;
    }

    // getDefaultValue is normalised to 0..1, so it is mapped back through the parameter's range to
    // compare with plain values. id must name an existing parameter.
    float defaultOf (TarnwickProcessor& processor, const juce::String& id)
    {
        auto* parameter = processor.parameters.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getDefaultValue());
    }

    // Appends to one stream, which builds the inputs of up to millions of bytes that the size
    // tests need.
    juce::String repeated (const juce::String& text, int times)
    {
        juce::MemoryOutputStream out;

        for (int i = 0; i < times; ++i)
            out << text;

        return out.toUTF8();
    }

    // Ids in the order ParameterIds::all lists them. The empty-tree test relies on this being the
    // order in which the parameters are created.
    const juce::StringArray idsInListOrder (ParameterIds::all, (int) std::size (ParameterIds::all));

    /** An instance whose every kind of state differs from a new one's, and is marked modified. */
    void moveAwayFromDefaults (TarnwickProcessor& processor)
    {
        // Each value differs from a new instance's default; feedback's default, for example, is
        // 30.
        setPlain (processor, "feedback", 33.3f);
        setPlain (processor, "filter", 2.0f);
        setPlain (processor, "pingPong", 1.0f);
        setPlain (processor, "hp", 634.0f);
        setPlain (processor, "output", -6.5f);

        // Fills every curve value with a fraction below 1. For example, slot 1, curve 0, band 2
        // gives 0.0137 * 47 + 0.0001234 = 0.6440234.
        for (int slot = 0; slot < CurveModel::numSlots; ++slot)
            for (int curve = 0; curve < CurveModel::numCurves; ++curve)
                for (int band = 0; band < CurveModel::numBands; ++band)
                    processor.curveSlots[slot][curve][band].store (std::fmod (0.0137f * (float) (slot * 37 + curve * 11 + band * 5) + 0.0001234f, 1.0f));

        // Band states cycle 0, 1, 2, so band 2 holds 2 and the band-state text starts "0 1 2 0 1
        // 2".
        for (int band = 0; band < CurveModel::numBands; ++band)
            processor.bandState[band].store (band % 3);

        // Host-only settings, set here so round-trip tests also cover the root attributes
        // mixLocked and editorWidth.
        processor.mixLocked.store (true);
        processor.editorWidth = 1234;
    }
} // namespace

//==============================================================================
TEST (FullState, NewInstanceTree)
{
    TarnwickProcessor processor;
    const auto state = processor.getFullState();

    EXPECT_TRUE (state.hasType ("PARAMS"));
    // A new instance's full state has no root attributes. mixLocked and editorWidth go only into
    // the host blob.
    EXPECT_EQ (state.getNumProperties(), 0);

    // PARAM children come first, in byte order of id, and CURVES comes after them as the last
    // child.
    auto expectedChildren = idsInByteOrder;
    expectedChildren.add ("CURVES");
    EXPECT_EQ (childNames (state), expectedChildren);

    for (const auto& id : idsInByteOrder)
    {
        SCOPED_TRACE (id);
        const auto param = state.getChildWithProperty ("id", id);
        EXPECT_EQ (propertyNames (param), (juce::StringArray { "id", "value" }));
        // A freshly built tree stores each value as a double. A value read from hand-written text
        // stays a string instead.
        EXPECT_TRUE (param["value"].isDouble());
        EXPECT_EQ ((float) param["value"], defaultOf (processor, id));
    }

    // CURVES is taken by position, which also checks that it is the last child.
    const auto curves = state.getChild (state.getNumChildren() - 1);
    // Each slot writes two curves, under curveKey's b<slot>c0 and b<slot>c2, and the band state
    // comes last.
    EXPECT_EQ (propertyNames (curves), (juce::StringArray { "b0c0", "b0c2", "b1c0", "b1c2", "b2c0", "b2c2", "b3c0", "b3c2", "b4c0",
                                                            "b4c2", "b5c0", "b5c2", "b6c0", "b6c2", "b7c0", "b7c2", "state" }));
    EXPECT_TRUE (curves["b0c0"].isString());
    // Slot 0's curve 0 defaults to a line from 0.1 to 0.6 over sixteen bands, in steps of 0.5 /
    // 15. Each float is printed with the digits it needs to read back exactly, for example
    // 0.13333334.
    EXPECT_EQ (curves["b0c0"].toString(), "0.1 0.13333334 0.16666667 0.2 0.23333335 0.26666668 0.3 0.33333334 0.36666667 0.4 0.43333334 0.46666667 0.5 0.53333336 0.56666666 0.6");
    // Slot 7's curve 0 falls from 0.6 to 0.1. Some of its values are floats near the rounded
    // decimals, such as 0.40000004, and the text keeps those digits.
    EXPECT_EQ (curves["b7c0"].toString(), "0.6 0.56666666 0.5333333 0.5 0.4666667 0.43333334 0.40000004 0.36666667 0.33333334 0.3 0.26666668 0.23333335 0.20000002 0.16666672 0.13333336 0.100000024");

    // Curve index 1 of every slot defaults to a flat 0.5.
    for (int slot = 0; slot < CurveModel::numSlots; ++slot)
        EXPECT_EQ (curves[TarnwickProcessor::curveKey (slot, 1)].toString(), "0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5");

    EXPECT_EQ (curves["state"].toString(), allZero);
}

TEST (FullState, TextForms)
{
    TarnwickProcessor processor;
    // Ten of the sixteen bands are set, and the rest keep curve 1's default of 0.5. Whole values
    // drop the decimal point (1, 0), and values below 0.0001 switch to exponent form (2e-05,
    // 9.99999e-05).
    const float values[] { 0.344352f, 0.5f, 1.0f, 0.0f, 1.0f / 3.0f, 0.00002f, 0.9999999f, 0.100000024f, 0.0001f, 0.0000999999f };

    // Slot 2, curve index 1, which is saved under the key b2c2.
    for (int band = 0; band < (int) std::size (values); ++band)
        processor.curveSlots[2][1][band].store (values[band]);

    for (int band = 0; band < CurveModel::numBands; ++band)
        processor.bandState[band].store (band % 3);

    // Six significant digits where they read back to the same float, else as few more as do.
    const auto curves = processor.getFullState().getChildWithName ("CURVES");
    EXPECT_EQ (curves["b2c2"].toString(), "0.344352 0.5 1 0 0.33333334 2e-05 0.9999999 0.100000024 0.0001 9.99999e-05 0.5 0.5 0.5 0.5 0.5 0.5");
    EXPECT_EQ (curves["state"].toString(), "0 1 2 0 1 2 0 1 2 0 1 2 0 1 2 0");
}

TEST (FullState, EveryCurveValueReadsBackToTheSameFloat)
{
    // Random bit patterns of floats from 0 to 1, the smallest and the densest ranges alike.
    TarnwickProcessor source, target;
    // A fixed seed, so a failing round repeats with the same values.
    juce::Random random (3);

    for (int round = 0; round < 400; ++round)
    {
        for (auto& slot : source.curveSlots)
            for (auto& curve : slot)
                for (auto& value : curve)
                {
                    // The integer's bits are read as a float. Every bit pattern from 0 up to 1.0f
                    // is equally likely, so zero, subnormals and every exponent appear, not only
                    // values near 1.
                    const auto bits = (juce::uint32) random.nextInt (0x3f800001); // up to the bits of 1.0f
                    float v;
                    std::memcpy (&v, &bits, sizeof (v));
                    value.store (v);
                }

        // Goes through the tree's text. A value printed with too few digits would load as a
        // neighbouring float and fail the exact comparison.
        target.applyState (source.getFullState());

        for (int slot = 0; slot < CurveModel::numSlots; ++slot)
            for (int curve = 0; curve < CurveModel::numCurves; ++curve)
                for (int band = 0; band < CurveModel::numBands; ++band)
                    ASSERT_EQ (target.curveSlots[slot][curve][band].load(), source.curveSlots[slot][curve][band].load())
                        << juce::String (source.curveSlots[slot][curve][band].load(), 12);
    }
}

TEST (FullState, CurveKeys)
{
    // The slot goes after "b". Curve index 0 becomes c0 and curve index 1 becomes c2.
    EXPECT_EQ (TarnwickProcessor::curveKey (0, 0), "b0c0");
    EXPECT_EQ (TarnwickProcessor::curveKey (0, 1), "b0c2");
    EXPECT_EQ (TarnwickProcessor::curveKey (3, 0), "b3c0");
    EXPECT_EQ (TarnwickProcessor::curveKey (7, 1), "b7c2");
}

TEST (FullState, IsACopyThatLeavesTheParameterStateAlone)
{
    TarnwickProcessor processor;
    // Editing the returned tree, even a PARAM child's value, must not reach the processor.
    // getFullState hands back a separate tree.
    auto state = processor.getFullState();
    state.setProperty ("presetName", "Scratch", nullptr);
    state.getChild (0).setProperty ("value", 99.0, nullptr);

    EXPECT_FALSE (processor.parameters.state.hasProperty ("presetName"));
    // CURVES exists only in the returned tree, not in the live parameter state.
    EXPECT_FALSE (processor.parameters.state.getChildWithName ("CURVES").isValid());
    EXPECT_EQ (plain (processor, "feedback"), 30.0f);
    // Neither building the state nor editing the copy marks the instance modified.
    EXPECT_FALSE (processor.isModified());
}

//==============================================================================
TEST (ApplyState, CurveTokenRule)
{
    // A value no case writes, so bands left alone can be told apart from bands set to 0.
    constexpr float untouched = 0.7f;

    struct Case
    {
        const char* text; // nullptr: no attribute
        std::vector<float> firstBands; // the rest stay untouched
    };

    // Only a single space separates tokens. A doubled, leading or trailing space yields an empty
    // token that reads as 0, while an empty attribute yields no tokens at all. A tab does not
    // separate, so a token is read by its leading number. Values are clamped to 0..1 (-1 gives 0,
    // 2, inf and 1e39 give 1). NaN in any spelling and non-numbers give 0, and tokens past the
    // sixteenth are ignored.
    const Case cases[] {
        { nullptr, {} },
        { "", {} },
        { "0.1 0.2", { 0.1f, 0.2f } },
        { "0.1  0.2", { 0.1f, 0.0f, 0.2f } },
        { " 0.1", { 0.0f, 0.1f } },
        { "0.1 ", { 0.1f, 0.0f } },
        { "0.01 0.02 0.03 0.04 0.05 0.06 0.07 0.08 0.09 0.1 0.11 0.12 0.13 0.14 0.15 0.16 0.17 0.18 0.19 0.2",
          { 0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f, 0.07f, 0.08f, 0.09f, 0.1f, 0.11f, 0.12f, 0.13f, 0.14f, 0.15f, 0.16f } },
        { "0.1\t0.2", { 0.1f } },
        { "-1 2 0.5", { 0.0f, 1.0f, 0.5f } },
        { "nan 0.3 -nan NaN inf -inf", { 0.0f, 0.3f, 0.0f, 0.0f, 1.0f, 0.0f } },
        { "abc 0.25x .5 1e-3 1e39", { 0.0f, 0.25f, 0.5f, 0.001f, 1.0f } },
        { "0.5 0.25\xc3", { 0.5f, 0.25f } }, // cut inside a character
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text == nullptr ? "absent" : c.text);
        // A fresh processor per case, so one case's bands cannot leak into the next.
        TarnwickProcessor processor;

        for (auto& value : processor.curveSlots[0][0])
            value.store (untouched);

        juce::ValueTree curves ("CURVES");

        // A null text leaves the attribute out, which is a different case from an empty string.
        if (c.text != nullptr)
            curves.setProperty ("b0c0", juce::String::fromUTF8 (c.text), nullptr);

        // CURVES must sit under a PARAMS root to be read at all.
        juce::ValueTree tree ("PARAMS");
        tree.appendChild (curves, nullptr);
        processor.applyState (tree);

        for (int band = 0; band < CurveModel::numBands; ++band)
            EXPECT_EQ (processor.curveSlots[0][0][band].load(), band < (int) c.firstBands.size() ? c.firstBands[(size_t) band] : untouched)
                << "band " << band;
    }
}

TEST (ApplyState, BandStateTokenRule)
{
    struct Case
    {
        const char* text;
        std::vector<int> firstBands; // the rest stay off (1)
    };

    // A band token keeps the integer part of its leading number, clamped to 0..2. So 5 gives 2, -1
    // gives 0, 1.9 gives 1, "+2" and "2x" give 2, junk gives 0, and huge numbers saturate at
    // either end. Separators and the sixteen-token limit follow the curve rule.
    const Case cases[] {
        { "2 5 -1 1.9", { 2, 2, 0, 1 } },
        { "x +2 2x 0", { 0, 2, 2, 0 } },
        { "99999999999999999999 -99999999999999999999", { 2, 0 } },
        { "2  2", { 2, 0, 2 } },
        { "2\t0", { 2 } },
        { "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2 2", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        TarnwickProcessor processor;

        for (auto& state : processor.bandState)
            state.store (CurveModel::bandOff);

        // An XML parser turns a raw tab inside an attribute into a space, so the tab is written as
        // a character reference to reach the reader as a tab.
        processor.applyState (treeOf ("<PARAMS><CURVES state=\"" + juce::String (c.text).replace ("\t", "&#9;") + "\"/></PARAMS>"));

        for (int band = 0; band < CurveModel::numBands; ++band)
            EXPECT_EQ (processor.bandState[band].load(), band < (int) c.firstBands.size() ? c.firstBands[(size_t) band] : CurveModel::bandOff)
                << "band " << band;
    }
}

TEST (ApplyState, WrongTreesChangeNothing)
{
    TarnwickProcessor processor;
    moveAwayFromDefaults (processor);
    // Taken after the instance is marked modified. Each wrong tree must leave the snapshot equal,
    // flag included.
    const Snapshot before (processor);
    ASSERT_TRUE (before.modified);

    // An invalid tree, a bare CURVES root, a lowercase params root and a root of another type.
    // Only a PARAMS root is applied, and the case of the name counts.
    const juce::ValueTree trees[] {
        {},
        treeOf ("<CURVES b0c0=\"" + allZero + "\" state=\"2 2 2\"/>"),
        treeOf ("<params><PARAM id=\"feedback\" value=\"90\"/></params>"),
        treeOf ("<PRESET presetName=\"x\"><PARAM id=\"feedback\" value=\"90\"/><CURVES b0c0=\"" + allZero + "\"/></PRESET>"),
    };

    for (const auto& tree : trees)
    {
        SCOPED_TRACE (tree.getType().toString());
        processor.applyState (tree);
        EXPECT_TRUE (Snapshot (processor) == before);
    }
}

TEST (ApplyState, EmptyTreeResetsParametersOnly)
{
    TarnwickProcessor processor;
    moveAwayFromDefaults (processor);
    const auto curvesBefore = Snapshot (processor).curves;

    // A PARAMS root with no children resets every parameter to its default. Curves and band states
    // change only through a CURVES child, so they stay as they were.
    processor.applyState (juce::ValueTree ("PARAMS"));

    for (auto* id : ParameterIds::all)
        EXPECT_EQ (plain (processor, id), defaultOf (processor, id)) << id;

    EXPECT_EQ (Snapshot (processor).curves, curvesBefore);
    // Band 2 still holds the 2 that moveAwayFromDefaults stored.
    EXPECT_EQ (processor.bandState[2].load(), 2);

    // Added in the order in which the parameters were created.
    EXPECT_EQ (childNames (processor.parameters.state), idsInListOrder);
}

TEST (ApplyState, MissingParamsReturnAtTheirDefaultsAfterTheOthers)
{
    TarnwickProcessor processor;
    setPlain (processor, "pingPong", 1.0f);
    setPlain (processor, "width", 50.0f);

    // Both removed parameters were first moved off their defaults. Reading back pingPong 0 and
    // width 100 then shows they were reset, not left as they were.
    auto tree = processor.getFullState();
    tree.removeChild (tree.getChildWithProperty ("id", "width"), nullptr);
    tree.removeChild (tree.getChildWithProperty ("id", "pingPong"), nullptr);
    processor.applyState (tree);

    EXPECT_EQ (plain (processor, "pingPong"), 0.0f);
    EXPECT_EQ (plain (processor, "width"), 100.0f);

    // Children in the applied tree keep its order, and the missing ones are appended after them.
    // pingPong comes before width, and CURVES comes last.
    auto expected = idsInByteOrder;
    expected.removeString ("pingPong");
    expected.removeString ("width");
    expected.addArray (juce::StringArray { "pingPong", "width", "CURVES" });
    EXPECT_EQ (childNames (processor.getFullState()), expected);
}

TEST (ApplyState, OnlyTheFirstCurvesIsReadButNoneIsKept)
{
    TarnwickProcessor processor;
    const auto before = Snapshot (processor).curves;

    // Of two CURVES children only the first is read. b3c2 becomes 0.25 and the second child's b1c0
    // has no effect.
    processor.applyState (treeOf (R"(<PARAMS><CURVES b3c2="0.25"/><CURVES b3c2="0.75" b1c0="0.75"/></PARAMS>)"));

    auto after = Snapshot (processor).curves;
    // Assumes the snapshot lists curve values slot by slot, then curve, then band. Slot 3, curve
    // 1, band 0 is therefore at (3 * numCurves + 1) * numBands.
    const auto slot3PanBand0 = (size_t) ((3 * CurveModel::numCurves + 1) * CurveModel::numBands);
    EXPECT_EQ (after[slot3PanBand0], 0.25f);
    after[slot3PanBand0] = before[slot3PanBand0];
    EXPECT_EQ (after, before);

    // Neither CURVES child stays in the parameter state. The full state holds the parameters in
    // creation order and one CURVES child rebuilt from the live values.
    auto expected = idsInListOrder;
    expected.add ("CURVES");
    EXPECT_EQ (childNames (processor.getFullState()), expected);

    // Curves edited afterwards are the ones that the next restore brings back.
    processor.curveSlots[3][1][0].store (0.5f);
    TarnwickProcessor restored;
    restoreState (restored, saveState (processor));
    EXPECT_EQ (restored.curveSlots[3][1][0].load(), 0.5f);
}

TEST (ApplyState, FullStateRoundTripKeepsEverything)
{
    TarnwickProcessor processor;
    moveAwayFromDefaults (processor);
    const auto state = processor.getFullState();
    // A detached copy, so the expected text cannot follow later changes.
    const auto curveTexts = state.getChildWithName ("CURVES").createCopy();
    std::vector<float> parametersBefore;

    for (auto* id : ParameterIds::all)
        parametersBefore.push_back (plain (processor, id));

    processor.applyState (state.createCopy());

    std::vector<float> parametersAfter;

    for (auto* id : ParameterIds::all)
        parametersAfter.push_back (plain (processor, id));

    EXPECT_EQ (parametersAfter, parametersBefore);
    // Applying moves the CURVES values into the curve arrays; it does not keep the child in the
    // tree.
    EXPECT_FALSE (processor.parameters.state.getChildWithName ("CURVES").isValid());
    EXPECT_TRUE (processor.getFullState().getChildWithName ("CURVES").isEquivalentTo (curveTexts));
    // The same values in the same order give an equivalent tree, so apply followed by read is
    // stable.
    EXPECT_TRUE (processor.getFullState().isEquivalentTo (state));
}

TEST (ApplyState, NotANumberNeverReachesAParameter)
{
    TarnwickProcessor processor;
    // Non-finite values are mapped to finite ones. The OTHER child is not a PARAM but carries
    // filter's id.
    processor.applyState (treeOf (R"(<PARAMS><PARAM id="feedback" value="nan"/><PARAM id="filter" value="2"/>)"
                                  R"(<PARAM id="hp" value="inf"/><PARAM id="width" value="-inf"/><OTHER id="filter" value="-NaN"/></PARAMS>)"));

    // NaN reads as 0 here, inf as the top of hp's range (10000), and -inf as width's 0.
    EXPECT_EQ (plain (processor, "feedback"), 0.0f);
    EXPECT_EQ (plain (processor, "filter"), 0.0f); // JUCE connects a parameter to the last child with its id
    EXPECT_EQ (plain (processor, "hp"), 10000.0f);
    EXPECT_EQ (plain (processor, "width"), 0.0f);

    for (auto* id : ParameterIds::all)
        EXPECT_TRUE (std::isfinite (plain (processor, id))) << id;

    // No non-finite text survives into the saved blob.
    EXPECT_FALSE (textOf (saveState (processor)).containsIgnoreCase ("nan"));
}

TEST (ApplyState, NegativeZeroReadsAsZeroAndSavesStably)
{
    // A negative number too small for a float reads as -0: kept, it would be saved as "-0", which
    // reads back as 0, so the state would change at its next save.
    const juce::var values[]{ -0.0, "-0", "-1e-50", "-1e-400" };

    for (const auto& value : values)
    {
        SCOPED_TRACE (value.toString());
        juce::ValueTree tree ("PARAMS");

        // Every parameter and two curves get the same near-zero value, and each must load as +0.
        for (auto* id : ParameterIds::all)
            tree.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", value } }), nullptr);

        juce::StringArray bandTexts;

        for (int band = 0; band < CurveModel::numBands; ++band)
            bandTexts.add (value.toString());

        const auto curveText = bandTexts.joinIntoString (" ");
        tree.appendChild (juce::ValueTree ("CURVES", { { "b0c0", curveText }, { "b7c2", curveText } }), nullptr);

        TarnwickProcessor processor;
        processor.applyState (tree);

        for (auto* id : ParameterIds::all)
        {
            const auto read = plain (processor, id);
            // A range that starts above 0 lifts the read 0 up to its start.
            EXPECT_EQ (read, juce::jmax (0.0f, processor.parameters.getParameter (id)->getNormalisableRange().start)) << id;
            EXPECT_FALSE (std::signbit (read)) << id;
        }

        for (const auto& [slot, curve] : { std::pair{ 0, CurveModel::delayCurve }, std::pair{ 7, CurveModel::panCurve } })
        {
            for (int band = 0; band < CurveModel::numBands; ++band)
            {
                const auto read = processor.curveSlots[slot][curve][band].load();
                EXPECT_EQ (read, 0.0f) << slot << " " << curve << " " << band;
                EXPECT_FALSE (std::signbit (read)) << slot << " " << curve << " " << band;
            }
        }

        // Save, restore and save again must give the same text, so no -0 appears in either save.
        const auto saved = saveState (processor);
        TarnwickProcessor restored;
        restoreState (restored, saved);
        EXPECT_EQ (textOf (saveState (restored)), textOf (saved));
    }
}

TEST (ApplyState, ForeignContentIsKept)
{
    TarnwickProcessor processor;
    // Unknown root attributes and children are kept in place beside the PARAM children.
    processor.applyState (treeOf (R"(<PARAMS presetName="Bubble Drums" colour="teal"><EXTRA a="1"/><PARAM id="feedback" value="33.5"/></PARAMS>)"));

    const auto state = processor.getFullState();
    // Root attributes keep the order in which they were written.
    EXPECT_EQ (propertyNames (state), (juce::StringArray { "presetName", "colour" }));
    EXPECT_EQ (state.getChild (0).getType().toString(), "EXTRA");
    EXPECT_EQ (state.getChild (1)["id"].toString(), "feedback");
    // CURVES is still appended as the last child.
    EXPECT_EQ (state.getChild (state.getNumChildren() - 1).getType().toString(), "CURVES");

    // A value written by hand stays as written while the parameter holds what it denotes.
    EXPECT_EQ (plain (processor, "feedback"), 33.5f);
    EXPECT_TRUE (state.getChild (1)["value"].isString());
    EXPECT_EQ (state.getChild (1)["value"].toString(), "33.5");
}

TEST (ApplyState, LongAttributeIsReadOnlyAsFarAsSixteenBands)
{
    TarnwickProcessor processor;
    juce::ValueTree curves ("CURVES");
    // Half a million curve tokens and a band token of two million digits. Reading stops after
    // sixteen tokens, and the digit run saturates at 2.
    curves.setProperty ("b0c0", repeated ("0.25 ", 500'000), nullptr);
    curves.setProperty ("state", "2 " + repeated ("1", 2'000'000), nullptr);
    juce::ValueTree tree ("PARAMS");
    tree.appendChild (curves, nullptr);

    processor.applyState (tree);

    for (auto& value : processor.curveSlots[0][0])
        EXPECT_EQ (value.load(), 0.25f);

    EXPECT_EQ (processor.bandState[0].load(), 2);
    EXPECT_EQ (processor.bandState[1].load(), 2);
    // Only two band tokens exist, so band 2 keeps a new instance's 0.
    EXPECT_EQ (processor.bandState[2].load(), 0);
}

//==============================================================================
TEST (HostState, NewInstanceBlobLayout)
{
    TarnwickProcessor processor;

    // Whatever the destination held before is replaced.
    juce::MemoryBlock blob (10000, true);
    blob.fillWith (0x55);
    // The call replaces the destination's size and contents; it does not append to them.
    processor.getStateInformation (blob);

    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    const auto size = blob.getSize();
    ASSERT_GT (size, 9u);
    // Layout: four fixed header bytes, a little-endian length of the XML text, the text, then one
    // zero byte. The length leaves out the eight header bytes and the zero, hence size - 9.
    EXPECT_EQ (std::vector<juce::uint8> (bytes, bytes + 4), (std::vector<juce::uint8> { 0x56, 0x43, 0x32, 0x21 }));
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), size - 9);
    EXPECT_EQ (bytes[size - 1], 0);
    EXPECT_LT (size, 3000u);

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) size - 9);
    // The text is well-formed UTF-8 of exactly the stated length.
    EXPECT_EQ (text.getNumBytesAsUTF8(), size - 9);
    // An XML declaration and one space come before the root, whose first attributes are mixLocked
    // and editorWidth. Default values are written with a decimal point, as in 30.0.
    EXPECT_TRUE (text.startsWith (R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS mixLocked="0" editorWidth="0"><PARAM id="feedback" value="30.0"/><PARAM id="filter" value="1.0"/>)"));
    EXPECT_TRUE (text.endsWith (R"(" state="0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"/></PARAMS>)"));
    // Written on one line, with no tab or line break.
    EXPECT_FALSE (text.containsAnyOf ("\r\n\t"));
    // presetName is written only when the state holds one.
    EXPECT_FALSE (text.contains ("presetName"));
}

TEST (HostState, SettingsFollowTheRootsAttributes)
{
    TarnwickProcessor processor;
    processor.applyState (treeOf (R"(<PARAMS presetName="Bubble Drums"/>)"));
    processor.mixLocked.store (true);
    processor.editorWidth = 960;

    // mixLocked and editorWidth are placed after the root's own attributes.
    EXPECT_TRUE (textOf (saveState (processor)).contains (R"(<PARAMS presetName="Bubble Drums" mixLocked="1" editorWidth="960"><PARAM )"));
}

TEST (HostState, RoundTripIntoAnotherInstance)
{
    TarnwickProcessor source;
    moveAwayFromDefaults (source);
    // Applies the instance's own full state with a presetName added, so the name ends up in
    // parameters.state.
    source.applyState ([&] { auto s = source.getFullState(); s.setProperty ("presetName", "Bubble Drums", nullptr); return s; }());
    const auto blob = saveState (source);

    TarnwickProcessor target;
    restoreState (target, blob);

    for (auto* id : ParameterIds::all)
        EXPECT_EQ (plain (target, id), plain (source, id)) << id;

    for (int slot = 0; slot < CurveModel::numSlots; ++slot)
        for (int curve = 0; curve < CurveModel::numCurves; ++curve)
            for (int band = 0; band < CurveModel::numBands; ++band)
                EXPECT_EQ (juce::String (target.curveSlots[slot][curve][band].load()), juce::String (source.curveSlots[slot][curve][band].load()));

    for (int band = 0; band < CurveModel::numBands; ++band)
        EXPECT_EQ (target.bandState[band].load(), source.bandState[band].load());

    EXPECT_EQ (target.parameters.state["presetName"].toString(), "Bubble Drums");
    EXPECT_TRUE (target.mixLocked.load());
    EXPECT_EQ (target.editorWidth, 1234);
    // Restoring from the host leaves the target unmodified.
    EXPECT_FALSE (target.isModified());
    // Saving the restored instance gives back identical bytes.
    EXPECT_EQ (saveState (target), blob);

    // The settings live beside the parameter state, never in it, nor in what a preset would save.
    EXPECT_FALSE (target.parameters.state.hasProperty ("mixLocked"));
    EXPECT_FALSE (target.parameters.state.hasProperty ("editorWidth"));
    EXPECT_FALSE (target.getFullState().hasProperty ("mixLocked"));
}

TEST (HostState, RestoringItsOwnBlobMarksAnInstanceClean)
{
    TarnwickProcessor processor;
    moveAwayFromDefaults (processor);
    const auto blob = saveState (processor);
    // Saving does not clear the modified flag, while restoring does.
    ASSERT_TRUE (processor.isModified());

    restoreState (processor, blob);

    EXPECT_FALSE (processor.isModified());
    EXPECT_EQ (saveState (processor), blob);
}

TEST (HostState, AnyTextInTheStateSurvivesTheRoundTrip)
{
    // Markup characters, control characters, tab, CR and LF, multi-byte characters, and the
    // sequences that close CDATA, comments and instructions. All must be escaped on save and
    // restored unchanged.
    const auto name = juce::String::fromUTF8 (u8"<&>\"' \t\r\n\x01\x1f é 漢字 🎛 ]]> &amp; --> ?>");
    TarnwickProcessor source;
    // Unusual but valid XML names for an attribute and a child type.
    source.applyState (treeOf (R"(<PARAMS x-y.z_w:v="1" _9="2"><Unusual-Type.1 a="b"/></PARAMS>)"));
    source.parameters.state.setProperty ("presetName", name, nullptr);

    TarnwickProcessor target;
    restoreState (target, saveState (source));

    EXPECT_EQ (target.parameters.state["presetName"].toString(), name);
    EXPECT_EQ (target.parameters.state["x-y.z_w:v"].toString(), "1");
    EXPECT_TRUE (target.parameters.state.getChildWithName ("Unusual-Type.1").isValid());
    EXPECT_FALSE (target.isModified());
}

TEST (HostState, UnreadableBlobsChangeNothing)
{
    // A well-formed blob whose presetName contains the two-byte character é. The damaged cases
    // start from copies of it.
    const auto valid = [] {
        TarnwickProcessor processor;
        processor.applyState (treeOf (juce::String::fromUTF8 (u8R"(<PARAMS presetName="Café"/>)")));
        return saveState (processor);
    }();

    // Overwrites the header's magic and length words in place, in little-endian order as the blob
    // stores them.
    const auto withHeader = [&] (juce::uint32 magic, juce::uint32 length) {
        auto blob = valid;
        static_cast<juce::uint32*> (blob.getData())[0] = juce::ByteOrder::swapIfBigEndian (magic);
        static_cast<juce::uint32*> (blob.getData())[1] = juce::ByteOrder::swapIfBigEndian (length);
        return blob;
    };

    // Cut just after the first byte of "é", as a truncated project file would be.
    const auto cutInsideACharacter = [&] {
        const auto* begin = static_cast<const char*> (valid.getData());
        const auto* cafe = "Caf";
        // The offset of "Caf" plus 4 lands just past the first byte of é. The length is rewritten
        // to match, so only the text is broken.
        const auto offset = (size_t) (std::search (begin, begin + valid.getSize(), cafe, cafe + 3) - begin) + 4;
        juce::MemoryBlock blob (begin, offset);
        static_cast<juce::uint32*> (blob.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) offset - 8);
        return blob;
    }();

    // The root counts as one level, so levels = maxDepth nests one deeper than allowed.
    // ReadableEdges uses maxDepth - 1, which reaches the limit exactly.
    const auto deep = [] (int levels) {
        return blobOf ("<PARAMS mixLocked=\"1\">" + repeated ("<a>", levels) + repeated ("</a>", levels) + "</PARAMS>");
    };

    // Each case damages the header, the text or the XML. Every one must be refused as a whole,
    // even where most of it could be read.
    const std::pair<const char*, juce::MemoryBlock> cases[] {
        { "empty", {} },
        { "only the header", juce::MemoryBlock (valid.getData(), 8) },
        { "magic reversed", withHeader (0x56433221, (juce::uint32) valid.getSize() - 9) },
        { "length zero", withHeader (0x21324356, 0) },
        { "length with its top bit set", withHeader (0x21324356, 0x80000010) },
        { "cut short", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
        { "cut inside a character", cutInsideACharacter },
        { "not XML", blobOf ("mixLocked=1") },
        { "unclosed root", blobOf (R"(<PARAMS mixLocked="1">)") },
        { "mismatched end tag", blobOf (R"(<PARAMS mixLocked="1"><PARAM id="mix" value="10"></X></PARAMS>)") },
        { "attribute given twice", blobOf (R"(<PARAMS mixLocked="1" mixLocked="1"/>)") },
        { "attribute given twice, once in base64", blobOf (R"(<PARAMS mixLocked="1" base64:mixLocked="AQ=="/>)") },
        { "unknown entity", blobOf (R"(<PARAMS mixLocked="1">&</PARAMS>;</PARAMS>)") },
        { "raw < in an attribute", blobOf (R"(<PARAMS mixLocked="1" presetName="a<b"/>)") },
        { "reference to no character", blobOf (R"(<PARAMS mixLocked="1" presetName="&#0;&#x110000;"/>)") },
        { "invalid UTF-8", blobOfBytes (R"(<PARAMS mixLocked="1" presetName=")" + std::string ("\xc3") + R"("/>)") },
        { "self-referencing entity", blobOf (R"(<!DOCTYPE PARAMS [<!ENTITY a "x&a;">]><PARAMS mixLocked="1" presetName="&a;"/>)") },
        { "entity explosion", blobOf (R"(<!DOCTYPE PARAMS [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]><PARAMS mixLocked="1" presetName="&b;"/>)") },
        { "nested one level too deep", deep (StateXml::maxDepth) },
        { "nested 9000 deep", deep (9000) },
        { "instruction in an element, then text", blobOf (R"(<PARAMS mixLocked="1"><?pi x?>text</PARAMS>)") },
        { "attribute name starting with a digit", blobOf (R"(<PARAMS mixLocked="1" 1x="2"/>)") },
        { "element name starting with a dash", blobOf (R"(<PARAMS mixLocked="1"><-a/></PARAMS>)") },
    };

    for (const auto& [name, blob] : cases)
    {
        SCOPED_TRACE (name);
        TarnwickProcessor processor;
        moveAwayFromDefaults (processor);
        // Most damaged blobs ask for mixLocked 1, so storing false first makes any partial read
        // show in the snapshot.
        processor.mixLocked.store (false);
        const Snapshot before (processor);

        restoreState (processor, blob);

        EXPECT_TRUE (Snapshot (processor) == before);
        // A refused blob leaves the modified flag set as well.
        EXPECT_TRUE (processor.isModified());
    }

    TarnwickProcessor processor;
    // A null pointer is refused without marking a clean instance modified.
    processor.setStateInformation (nullptr, 100);
    EXPECT_FALSE (processor.isModified());
}

TEST (HostState, OnlyWellFormedUtf8IsRead)
{
    // JUCE's decoder reads an ill-formed sequence as some other character, so a state that holds one
    // would be written back as different text: it is refused like any other unreadable text.
    const struct
    {
        const char* name;
        const char* bytes;
        juce::juce_wchar character; // 0: refused
    } cases[] {
        { "lowest two-byte", "\xc2\x80", 0x80 },
        { "highest below the surrogates", "\xed\x9f\xbf", 0xd7ff },
        { "lowest above the surrogates", "\xee\x80\x80", 0xe000 },
        { "lowest four-byte", "\xf0\x90\x80\x80", 0x10000 },
        { "highest code point", "\xf4\x8f\xbf\xbf", 0x10ffff },
        { "overlong two-byte, lead 0xc1", "\xc1\xad", 0 },
        { "overlong two-byte, lead 0xc0", "\xc0\xaf", 0 },
        { "overlong three-byte", "\xe0\x9f\xbf", 0 },
        { "overlong four-byte", "\xf0\x8f\xbf\xbf", 0 },
        { "high surrogate", "\xed\xa0\x80", 0 },
        { "low surrogate", "\xed\xbf\xbf", 0 },
        { "past U+10FFFF", "\xf4\x90\x80\x80", 0 },
        { "lead 0xf5", "\xf5\x80\x80\x80", 0 },
        { "lead 0xff", "\xff", 0 },
        { "lone continuation byte", "\x80", 0 },
        { "three-byte sequence cut after two", "\xe2\x82", 0 },
        { "four-byte sequence cut after three", "\xf0\x9f\x8e", 0 },
        { "continuation missing in the middle", "\xe2\x41\xac", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryOutputStream text;
        // Each sequence sits between "a" and "z" in presetName, so a sequence that reads shorter
        // or swallows a neighbour shows in the restored name.
        text << R"(<PARAMS mixLocked="1" presetName="a)";
        text.write (c.bytes, std::strlen (c.bytes));
        text << R"(z"/>)";

        // The blob is built by hand: header, text length, text, closing zero. writeInt writes
        // little-endian.
        juce::MemoryOutputStream blob;
        blob.writeInt (0x21324356);
        blob.writeInt ((int) text.getDataSize());
        blob << text.getMemoryBlock();
        blob.writeByte (0);

        TarnwickProcessor processor;
        // A blob that is read resets feedback from 80, so an unchanged snapshot shows the blob was
        // refused.
        setPlain (processor, "feedback", 80.0f);
        const Snapshot before (processor);
        restoreState (processor, blob.getMemoryBlock());

        if (c.character == 0)
        {
            EXPECT_TRUE (Snapshot (processor) == before);
            continue;
        }

        const auto expected = "a" + juce::String::charToString (c.character) + "z";
        EXPECT_TRUE (processor.mixLocked.load());
        EXPECT_EQ (processor.parameters.state["presetName"].toString(), expected);

        TarnwickProcessor copy;
        // An accepted character must survive a second save and restore byte for byte.
        restoreState (copy, saveState (processor));
        EXPECT_EQ (copy.parameters.state["presetName"].toString(), expected);
        EXPECT_EQ (saveState (copy), saveState (processor));
    }
}

TEST (HostState, ReadableEdgesAreRestored)
{
    const auto blobWithLength = [] (juce::MemoryBlock blob, juce::uint32 length) {
        static_cast<juce::uint32*> (blob.getData())[1] = juce::ByteOrder::swapIfBigEndian (length);
        return blob;
    };

    TarnwickProcessor source;
    moveAwayFromDefaults (source);
    const auto valid = saveState (source);

    // A length past the data or one that counts the closing zero is still read. Nesting exactly at
    // maxDepth is allowed. Comments, instructions, CDATA, references and text after the root are
    // accepted.
    const std::pair<const char*, juce::MemoryBlock> cases[] {
        { "length beyond the data", blobWithLength (valid, 0x7fffffff) },
        { "length counting the closing zero", blobWithLength (valid, (juce::uint32) valid.getSize() - 8) },
        { "nested as deep as allowed", blobOf (R"(<PARAMS mixLocked="1">)" + repeated ("<a>", StateXml::maxDepth - 1)
                                               + repeated ("</a>", StateXml::maxDepth - 1) + "</PARAMS>") },
        { "comments, instructions, character data and text",
          blobOf (R"(<!-- c --><?pi x?><PARAMS mixLocked="1">text<![CDATA[<PARAM id="mix"/>]]><!-- <a> -->&amp;&#65;&#x42;</PARAMS > trailing <)") },
    };

    for (const auto& [name, blob] : cases)
    {
        SCOPED_TRACE (name);
        TarnwickProcessor processor;
        setPlain (processor, "feedback", 80.0f);
        restoreState (processor, blob);

        EXPECT_TRUE (processor.mixLocked.load());
        EXPECT_FALSE (processor.isModified());
        // No case holds feedback at 80, so a changed value shows the state was applied.
        EXPECT_NE (plain (processor, "feedback"), 80.0f);

        // What was read is written out again as a blob that reads back the same.
        TarnwickProcessor copy;
        restoreState (copy, saveState (processor));
        EXPECT_EQ (saveState (copy), saveState (processor));
    }
}

TEST (HostState, SizeLimit)
{
    const juce::String start = R"(<PARAMS mixLocked="1" presetName=")", end = R"("/>)";
    // Sized so the whole text is exactly maxTextBytes long. One byte more must be refused
    // entirely, which leaves mixLocked false and no presetName.
    const auto fill = StateXml::maxTextBytes - (int) (start.getNumBytesAsUTF8() + end.getNumBytesAsUTF8());

    for (const auto extra : { 0, 1 })
    {
        TarnwickProcessor processor;
        restoreState (processor, blobOf (start + repeated ("x", fill + extra) + end));
        EXPECT_EQ (processor.mixLocked.load(), extra == 0);
        EXPECT_EQ (processor.parameters.state["presetName"].toString().length(), extra == 0 ? fill : 0);
    }
}

TEST (HostState, ForeignRootGivesOnlyTheSettings)
{
    TarnwickProcessor processor;
    setPlain (processor, "feedback", 80.0f);
    const auto curvesBefore = Snapshot (processor).curves;

    // A root other than PARAMS still supplies mixLocked and editorWidth, but its parameters and
    // curves are ignored.
    restoreState (processor, blobOf ("<CURVES mixLocked=\"1\" b0c0=\"" + allZero + "\"/>"));

    EXPECT_TRUE (processor.mixLocked.load());
    EXPECT_EQ (processor.editorWidth, 0);
    EXPECT_EQ (plain (processor, "feedback"), 80.0f);
    EXPECT_EQ (Snapshot (processor).curves, curvesBefore);
    // Restoring clears the modified flag even when only the settings were taken.
    EXPECT_FALSE (processor.isModified());
}

TEST (HostState, SettingsTexts)
{
    struct Case
    {
        const char* attributes;
        bool mixLocked;
        int editorWidth;
    };

    // Absent attributes give false and 0, never the previous values. Text is read by its leading
    // number, so "2" locks and "1200px" gives 1200, while a word gives false or 0.
    const Case cases[] {
        { R"(mixLocked="1" editorWidth="960")", true, 960 },
        { R"(mixLocked="0" editorWidth="0")", false, 0 },
        { "", false, 0 },
        { R"(mixLocked="locked" editorWidth="wide")", false, 0 },
        { R"(mixLocked="2" editorWidth="1200px")", true, 1200 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        TarnwickProcessor processor;
        processor.mixLocked.store (! c.mixLocked);
        // Starts opposite to each case's expected values, so a read that is skipped would fail.
        processor.editorWidth = 777;

        restoreState (processor, blobOf ("<PARAMS " + juce::String (c.attributes) + "/>"));

        EXPECT_EQ (processor.mixLocked.load(), c.mixLocked);
        EXPECT_EQ (processor.editorWidth, c.editorWidth);
        EXPECT_FALSE (processor.parameters.state.hasProperty ("mixLocked"));
        EXPECT_FALSE (processor.parameters.state.hasProperty ("editorWidth"));
    }
}
