#pragma once

#include <algorithm>
#include <cmath>

/** The fixed layout of the curve model: 8 slots of 2 curves over 16 bands. */
namespace CurveModel
{
    inline constexpr int numSlots = 8;
    inline constexpr int numCurves = 2;
    inline constexpr int numBands = 16;
    inline constexpr int levelHistorySize = 256;

    inline constexpr int delayCurve = 0;
    inline constexpr int panCurve = 1;

    enum BandStateValue
    {
        bandOn = 0,
        bandOff = 1,
        bandLocked = 2
    };

    /** A curve value as it is stored: within 0 to 1. Not-a-number, which every comparison lets
        through, counts as 0; so does -0 (what a negative number too small for a float reads as),
        which a clamp keeps and a state would save as "-0", read back as 0: a change at every save.
    */
    inline float limitedValue (float value)
    {
        return std::isnan (value) || value == 0.0f ? 0.0f : std::clamp (value, 0.0f, 1.0f);
    }

    /** Band b spans bandEdges[b] to bandEdges[b + 1], in hertz. */
    inline constexpr double bandEdges[numBands + 1] = { 20.0, 31.0, 47.0, 71.0, 112.0, 172.0, 264.0, 413.0, 624.0,
                                                        958.0, 1500.0, 2300.0, 3600.0, 5500.0, 8400.0, 12700.0, 19000.0 };
} // namespace CurveModel
