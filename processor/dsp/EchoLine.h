#pragma once

/** One band's stereo delay line. */
class EchoLine
{
public:
    EchoLine() = default;
};
