#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>

/** The editor's fixed dark colours, shared by the panel's and the band view's drawing code. */
struct Palette
{
    static inline const juce::Colour background{ 0xFF12141A };
    static inline const juce::Colour text{ 0xFFC9CCD6 };
    static inline const juce::Colour line{ 0xFF2A2F3A };
    static inline const juce::Colour surface{ 0xFF1B1E26 };
    static inline const juce::Colour dim{ 0xFF5B6170 };
    static inline const juce::Colour panAccent{ 0xFFA78BFA };
};

/** The names of the accent colours (skins), in the order of skinColours. */
extern const juce::StringArray skinNames;

/** The accent colours, indexed by the skin index. */
extern const juce::Colour skinColours[6];

/** The skin index that every editor in the process shares; the first call reads the "skin" file. */
std::atomic<int>& skinIndex();

/** The accent colour of the current skin. */
juce::Colour skinColour();

/** The current skin index. */
int getSkin();

/** Makes index the skin of every editor in the process and stores it in the "skin" file. */
void setSkin (int index);

/** The user-wide file holding the skin index, beside the preset folder. */
juce::File skinFile();

/** The skin index that a "skin" file holds, clamped to the known skins; 0 when it holds none. */
int readSkinFile (const juce::File& file);
