/*
 * Checks the parameters the plug-in shows a host. It compares the controller's parameter list,
 * entry by entry, with a table of fifteen parameters followed by a bypass. It sets plain values
 * and reads them back after a state round trip, so each test sees what the plug-in actually kept.
 * It also checks that refused settings return a reason and leave the value unchanged.
 */
#include "HostTestSupport.h"

#include <cmath>

namespace
{
    // The VST3 ParameterInfo flags a host acts on.
    constexpr int canAutomate = 1 << 0;
    constexpr int isBypass = 1 << 16;

    // One row per parameter, matched by position against the controller's list, so the table's
    // order is part of what is tested.
    struct ExpectedParameter
    {
        const char* identifier;
        const char* title;
        const char* units;
        int stepCount;
        double defaultNormalised;
    };

    // In the order hosts list them; the default of each is its plain default, normalised.
    const ExpectedParameter expectedParameters[] {
        { "filter", "Filter", "", 2, 0.5 },
        { "scale", "Scale", "%", 0, 0.75 },
        { "warp", "Warp", "", 1, 0.0 },
        { "tonal", "Tonal", "", 1, 0.0 },
        { "release", "Release", "", 1, 0.0 },
        { "feedback", "Feedback", "%", 0, 0.3 },
        { "smoothing", "Smoothing", "ms", 0, std::pow (100.0 / 2000.0, 0.4) },
        { "inKey", "In-key", "", 1, 1.0 },
        { "morph", "Morph", "%", 0, 0.0 },
        { "processing", "Processing", "", 1, 0.0 },
        { "hp", "HP", "Hz", 0, 0.0 },
        { "pingPong", "Ping Pong", "", 1, 0.0 },
        { "width", "Width", "%", 0, 0.5 },
        { "mix", "Mix", "%", 0, 0.5 },
        { "output", "Output", "dB", 0, 2.0 / 3.0 },
    };

    juce::String bypassKey()
    {
        // This relies on the bypass being the last parameter, which the layout test asserts.
        return juce::String (controllerInfo().parameters.back().id);
    }
} // namespace

TEST (HostParameters, FifteenInLayoutOrderThenBypass)
{
    const auto& parameters = controllerInfo().parameters;
    // The extra entry is the bypass, which is checked separately after the loop.
    ASSERT_EQ (parameters.size(), std::size (expectedParameters) + 1);

    for (size_t i = 0; i < std::size (expectedParameters); ++i)
    {
        const auto& expected = expectedParameters[i];
        const auto& actual = parameters[i];
        SCOPED_TRACE (expected.identifier);
        EXPECT_EQ (actual.id, expectedParameterId (expected.identifier));
        EXPECT_EQ (actual.title, expected.title);
        EXPECT_EQ (actual.units, expected.units);
        EXPECT_EQ (actual.stepCount, expected.stepCount);
        EXPECT_NEAR (actual.defaultNormalised, expected.defaultNormalised, 1.0e-6);
        // Exact equality, so an ordinary parameter must have no flag but canAutomate, not even
        // isBypass.
        EXPECT_EQ (actual.flags, canAutomate);
    }

    const auto& bypass = parameters.back();
    EXPECT_EQ (bypass.title, "Bypass");
    EXPECT_EQ (bypass.stepCount, 1);
    // Exact comparison is used because the bypass defaults to off, with no rounding involved.
    EXPECT_EQ (bypass.defaultNormalised, 0.0);
    EXPECT_EQ (bypass.flags, canAutomate | isBypass);
}

TEST (HostParameters, PlainValuesReachThePluginOnItsStepGrid)
{
    struct Case
    {
        juce::String key, plain;
        double normalised; // of the plain value the plug-in keeps
    };

    // Expected values follow the plug-in's rounding, not the typed text: feedback 33.333 is
    // expected at 0.333 on its 0 to 100 percent range, which means it is kept as 33.3.
    const Case cases[] {
        { "filter", "2", 1.0 },
        { "filter", "0", 0.0 },
        { "processing", "1", 1.0 },
        { "warp", "1", 1.0 },
        { "inKey", "0", 0.0 },
        { "mix", "25", 0.25 },
        { "output", "-24", 0.0 },
        { "scale", "500", 1.0 },
        { "feedback", "33.333", 0.333 },
        { "smoothing", "353.6", std::pow (354.0 / 2000.0, 0.4) },
        { "hp", "634.375", std::pow (624.0 / 9990.0, 0.25) },
        { bypassKey(), "1", 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.key + "=" + c.plain).toStdString());
        // Each case gets a fresh instance, so a value set by an earlier case can't hide a failed
        // set.
        auto host = loadPlugin();
        ASSERT_NE (host, nullptr);
        // An empty result means the setting was accepted; otherwise it holds the reason.
        EXPECT_EQ (host->setPlainValue (c.key, c.plain), "");

        // Restoring its own state makes the controller, and then the host, read the values back from the plug-in.
        host->setComponentState (host->getComponentState());
        EXPECT_NEAR (host->findParameter (c.key)->getValue(), c.normalised, 1.0e-6);
    }
}

TEST (HostParameters, RefusedSettingsLeaveTheValue)
{
    struct Case
    {
        const char* key;
        const char* plain;
        const char* problem;
    };

    const Case cases[] {
        { "nope", "1", "unknown parameter \"nope\"" },
        { "Mix", "1", "unknown parameter \"Mix\"" },
        { "12345", "1", "unknown parameter \"12345\"" },
        { "mix", "", "not a number" },
        { "mix", "half", "not a number" },
        { "mix", "25%", "not a number" },
        { "filter", "3", "takes a whole number from 0 to 2" },
        { "filter", "1.5", "takes a whole number from 0 to 2" },
        { "warp", "-1", "takes a whole number from 0 to 1" },
    };

    // A single instance serves every case, because no refused setting may change anything.
    auto host = loadPlugin();
    ASSERT_NE (host, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + "=" + c.plain);
        auto* parameter = host->findParameter (c.key);
        // Unknown keys have no parameter, so there is no value to compare.
        const auto before = parameter != nullptr ? parameter->getValue() : 0.0f;

        EXPECT_TRUE (host->setPlainValue (c.key, c.plain).contains (c.problem));

        if (parameter != nullptr)
        {
            // Exact equality, because a refusal must leave the value untouched, with no rounding.
            EXPECT_EQ (parameter->getValue(), before);
        }
    }
}
