#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdlib>
#include <optional>

/** The finite number that the whole text spells, if it spells one ("12", "-0.5", "1e3"). */
inline std::optional<double> parsePlainNumber (const juce::String& text)
{
    const auto digits = text.trim().toStdString();

    if (digits.empty())
        return {};

    char* end = nullptr;
    const auto value = std::strtod (digits.c_str(), &end);

    if (end != digits.c_str() + digits.size() || ! std::isfinite (value))
        return {};

    return value;
}
