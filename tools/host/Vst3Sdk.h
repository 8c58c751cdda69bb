#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>

// Only the SDK's declarations: its implementation files are compiled once, into JUCE's hosting code,
// which this library links. The host classes come first, because JUCE's header undefines the SDK
// macros that they are declared with.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wextra", "-Wshadow", "-Wzero-as-null-pointer-constant", "-Wnon-virtual-dtor", "-Winconsistent-missing-destructor-override")
#undef DEVELOPMENT
#define DEVELOPMENT 0
#include <public.sdk/source/vst/hosting/hostclasses.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

/** Text from the SDK's fixed-size string fields, which need not be terminated when full. */
namespace Vst3Text
{
    template <size_t size>
    juce::String from (const Steinberg::char8 (&text)[size])
    {
        return juce::String::fromUTF8 (text, (int) (std::find (text, text + size, '\0') - text));
    }

    template <size_t size>
    juce::String from (const Steinberg::char16 (&text)[size])
    {
        using Utf16 = juce::CharPointer_UTF16;
        const auto* start = reinterpret_cast<const Utf16::CharType*> (text);
        const auto length = std::find (text, text + size, Steinberg::char16 (0)) - text;
        return juce::String (Utf16 (start), Utf16 (start + length));
    }
} // namespace Vst3Text
