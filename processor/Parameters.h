#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The identifiers of the 15 parameters, in the order in which hosts list them.

    They are the keys of the saved state and the source of the hosts' parameter IDs:
    never rename or reorder them.
*/
namespace ParameterIds
{
    inline constexpr const char* filter     = "filter";
    inline constexpr const char* scale      = "scale";
    inline constexpr const char* warp       = "warp";
    inline constexpr const char* tonal      = "tonal";
    inline constexpr const char* release    = "release";
    inline constexpr const char* feedback   = "feedback";
    inline constexpr const char* smoothing  = "smoothing";
    inline constexpr const char* inKey      = "inKey";
    inline constexpr const char* morph      = "morph";
    inline constexpr const char* processing = "processing";
    inline constexpr const char* hp         = "hp";
    inline constexpr const char* pingPong   = "pingPong";
    inline constexpr const char* width      = "width";
    inline constexpr const char* mix        = "mix";
    inline constexpr const char* output     = "output";

    inline constexpr const char* all[] = { filter, scale, warp, tonal, release, feedback, smoothing, inKey,
                                           morph, processing, hp, pingPong, width, mix, output };
} // namespace ParameterIds

/** Builds the 15 parameters, in host order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
