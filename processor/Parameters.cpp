/*
 * Describes the plug-in's 15 host parameters: identifier, display name, range with step and skew,
 * default and unit label, added in the order hosts list them.
 */
#include "Parameters.h"

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Float = juce::AudioParameterFloat;
    using Bool = juce::AudioParameterBool;
    using Choice = juce::AudioParameterChoice;
    using Range = juce::NormalisableRange<float>;

    // Version hint 1 for every parameter: hosts that key automation on it must never see it change.
    auto id = [] (const char* identifier) { return juce::ParameterID { identifier, 1 }; };

    // Hosts show these labels beside the values; they change no range.
    const auto percent = juce::AudioParameterFloatAttributes().withLabel ("%");
    const auto millis = juce::AudioParameterFloatAttributes().withLabel ("ms");
    const auto hertz = juce::AudioParameterFloatAttributes().withLabel ("Hz");
    const auto decibels = juce::AudioParameterFloatAttributes().withLabel ("dB");

    namespace P = ParameterIds;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The order must follow ParameterIds::all. Choice defaults are indices: filter starts at 1,
    // "Hard"; processing at 0, "Clean". A skew below 1 gives the low end more travel: Smoothing at
    // half its knob reads 2000 × 0.5^(1/0.4) ≈ 354 ms, and HP at half reads 10 + 9990 × 0.5^4 ≈
    // 634 Hz. Scale spans −100 to 100 because the audio path reads a negative Scale as the curve
    // upside down.
    layout.add (std::make_unique<Choice> (id (P::filter), "Filter", juce::StringArray { "Soft", "Hard", "Lineal" }, 1),
                std::make_unique<Float> (id (P::scale), "Scale", Range (-100.0f, 100.0f, 0.1f, 1.0f), 50.0f, percent),
                std::make_unique<Bool> (id (P::warp), "Warp", false),
                std::make_unique<Bool> (id (P::tonal), "Tonal", false),
                std::make_unique<Bool> (id (P::release), "Release", false),
                std::make_unique<Float> (id (P::feedback), "Feedback", Range (0.0f, 100.0f, 0.1f, 1.0f), 30.0f, percent),
                std::make_unique<Float> (id (P::smoothing), "Smoothing", Range (0.0f, 2000.0f, 1.0f, 0.4f), 100.0f, millis),
                std::make_unique<Bool> (id (P::inKey), "In-key", true),
                std::make_unique<Float> (id (P::morph), "Morph", Range (0.0f, 100.0f, 0.01f, 1.0f), 0.0f, percent),
                std::make_unique<Choice> (id (P::processing), "Processing", juce::StringArray { "Clean", "Saturate" }, 0),
                std::make_unique<Float> (id (P::hp), "HP", Range (10.0f, 10000.0f, 1.0f, 0.25f), 10.0f, hertz),
                std::make_unique<Bool> (id (P::pingPong), "Ping Pong", false),
                std::make_unique<Float> (id (P::width), "Width", Range (0.0f, 200.0f, 0.1f, 1.0f), 100.0f, percent),
                std::make_unique<Float> (id (P::mix), "Mix", Range (0.0f, 100.0f, 0.1f, 1.0f), 50.0f, percent),
                std::make_unique<Float> (id (P::output), "Output", Range (-24.0f, 12.0f, 0.1f, 1.0f), 0.0f, decibels));
    return layout;
}
