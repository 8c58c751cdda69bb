#pragma once

/** Splits a stereo signal into the 16 bands. */
class BandSplitter
{
public:
    BandSplitter() = default;
};
