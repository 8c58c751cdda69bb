/*
 * Pins down the parameter table as hosts and saved projects see it. One test walks getParameters()
 * in host order against the expected rows and checks each one's ID, name, label, version hint,
 * range, defaults and JUCE parameter class. Another pushes values through JUCE's normalisable
 * ranges to show how plain values snap to the step and clamp to the range. A third checks the
 * default display texts. Each test builds its own processor, so no value carries over from one
 * test to the next.
 */
#include <gtest/gtest.h>

#include "processor/Parameters.h"
#include "processor/TarnwickProcessor.h"

namespace
{
    // One row per parameter. start, end, step and skew match the fields of the JUCE
    // NormalisableRange, where a skew of 1 is linear. defaultValue is the plain default and
    // normalisedDefault its 0..1 position. For smoothing, (100 / 2000)^0.4 = 0.05^0.4 ≈ 0.30171.
    // For output, (0 - -24) / 36 = 2/3.
    struct ParameterRow
    {
        const char* id;
        const char* name;
        const char* kind; // "float", "bool" or "choice"
        float start, end, step, skew, defaultValue;
        const char* label;
        // Only the choice rows fill this; float and bool rows leave it empty.
        juce::StringArray choices;
        float normalisedDefault;
    };

    // What hosts and saved projects rely on: changing a row here must always be deliberate.
    const std::vector<ParameterRow> expectedParameters {
        { "filter", "Filter", "choice", 0, 2, 1, 1, 1, "", { "Soft", "Hard", "Lineal" }, 0.5f },
        { "scale", "Scale", "float", -100, 100, 0.1f, 1, 50, "%", {}, 0.75f },
        { "warp", "Warp", "bool", 0, 1, 1, 1, 0, "", {}, 0.0f },
        { "tonal", "Tonal", "bool", 0, 1, 1, 1, 0, "", {}, 0.0f },
        { "release", "Release", "bool", 0, 1, 1, 1, 0, "", {}, 0.0f },
        { "feedback", "Feedback", "float", 0, 100, 0.1f, 1, 30, "%", {}, 0.3f },
        { "smoothing", "Smoothing", "float", 0, 2000, 1, 0.4f, 100, "ms", {}, 0.30171f },
        { "inKey", "In-key", "bool", 0, 1, 1, 1, 1, "", {}, 1.0f },
        { "morph", "Morph", "float", 0, 100, 0.01f, 1, 0, "%", {}, 0.0f },
        { "processing", "Processing", "choice", 0, 1, 1, 1, 0, "", { "Clean", "Saturate" }, 0.0f },
        { "hp", "HP", "float", 10, 10000, 1, 0.25f, 10, "Hz", {}, 0.0f },
        { "pingPong", "Ping Pong", "bool", 0, 1, 1, 1, 0, "", {}, 0.0f },
        { "width", "Width", "float", 0, 200, 0.1f, 1, 100, "%", {}, 0.5f },
        { "mix", "Mix", "float", 0, 100, 0.1f, 1, 50, "%", {}, 0.5f },
        { "output", "Output", "float", -24, 12, 0.1f, 1, 0, "dB", {}, 2.0f / 3.0f },
    };

    // Looks the parameter up by ID in the value tree state. The EXPECT puts the missing ID in the
    // failure message.
    juce::RangedAudioParameter& parameter (TarnwickProcessor& processor, const char* id)
    {
        auto* p = processor.parameters.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }
} // namespace

TEST (Parameters, TableMatchesInHostOrder)
{
    TarnwickProcessor processor;
    const auto& params = processor.getParameters();
    // A count mismatch stops the test here, because the loop below indexes both lists with the
    // same i.
    ASSERT_EQ (params.size(), (int) expectedParameters.size());

    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& row = expectedParameters[i];
        SCOPED_TRACE (row.id);
        // Every host-facing parameter has to be a ranged one; a null cast ends this test before
        // the fields are read.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[(int) i]);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->getParameterID(), row.id);
        // A maximum length of 100 is long enough that no name is shortened, so the full name is
        // compared.
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getLabel(), row.label);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.interval, row.step);
        EXPECT_FLOAT_EQ (range.skew, row.skew);
        EXPECT_FALSE (range.symmetricSkew);

        // The default is checked three ways: converted back through the range to a plain value, as
        // a normalised value, and as the atomic raw value the processor holds right after
        // construction.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (p->getDefaultValue()), row.defaultValue);
        // The tolerance matches the five digits given for the smoothing row.
        EXPECT_NEAR (p->getDefaultValue(), row.normalisedDefault, 1.0e-5f);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (row.id)->load(), row.defaultValue);

        const juce::String kind (row.kind);
        // Float and bool rows only need the right JUCE class. A choice row must also carry the
        // same choice list, and any parameter matching none of the three kinds fails.
        if (kind == "float")
            EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
        else if (kind == "bool")
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
        else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
            EXPECT_EQ (choice->choices, row.choices);
        else
            ADD_FAILURE() << "not a choice parameter";
    }
}

TEST (Parameters, PlainValuesSnapToTheStepGrid)
{
    TarnwickProcessor processor;

    struct Case
    {
        const char* id;
        bool fromNormalised;
        float value;
        float expected;
    };

    const Case cases[] {
        { "smoothing", true, 0.5f, 354.0f },  // 2000 * 0.5^2.5 = 353.55
        { "hp", true, 0.5f, 634.0f },         // 10 + 9990 * 0.5^4 = 634.375
        { "feedback", false, 33.333f, 33.3f },
        { "smoothing", false, 12.5f, 13.0f }, // halves go up
        { "scale", false, 250.0f, 100.0f },   // clamped to the range
        { "output", false, -99.0f, -24.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        auto& p = parameter (processor, c.id);
        const auto& range = p.getNormalisableRange();
        // Normalised cases go straight to the host path. Plain cases are first snapped and clamped
        // by the range, then converted. For example, hp at 0.5 gives 10 + 9990 * 0.0625 = 634.375,
        // which the step of 1 turns into 634.
        const float normalised = c.fromNormalised ? c.value : range.convertTo0to1 (range.snapToLegalValue (c.value));
        p.setValueNotifyingHost (normalised);
        // The raw value is read back as the processor sees it after the host-style set.
        EXPECT_NEAR (processor.parameters.getRawParameterValue (c.id)->load(), c.expected, 1.0e-4f);
    }
}

// At the defaults, the number of decimals follows each step: 0.1 gives "50.0", 0.01 gives "0.00"
// and 1 gives "100". The choice shows its name and a bool shows On or Off.
TEST (Parameters, HostTextsAreJuceDefaults)
{
    TarnwickProcessor processor;
    EXPECT_EQ (parameter (processor, "filter").getCurrentValueAsText(), "Hard");
    EXPECT_EQ (parameter (processor, "inKey").getCurrentValueAsText(), "On");
    EXPECT_EQ (parameter (processor, "warp").getCurrentValueAsText(), "Off");
    EXPECT_EQ (parameter (processor, "scale").getCurrentValueAsText(), "50.0");
    EXPECT_EQ (parameter (processor, "morph").getCurrentValueAsText(), "0.00");
    EXPECT_EQ (parameter (processor, "smoothing").getCurrentValueAsText(), "100");
}
