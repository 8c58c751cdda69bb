#include "Palette.h"

#include "processor/TarnwickProcessor.h"

#include <climits>
#include <cstdlib>
#include <iterator>

const juce::StringArray skinNames{ "Yellow", "Cyan", "White", "Red", "Green", "Purple" };

const juce::Colour skinColours[6]{
    juce::Colour (0xFFF2A541),
    juce::Colour (0xFF3FD0E0),
    juce::Colour (0xFFE6E8EE),
    juce::Colour (0xFFEF4B4B),
    juce::Colour (0xFF8FE34B),
    juce::Colour (0xFFB565FF),
};

juce::File skinFile()
{
    return TarnwickProcessor::presetFolder().getParentDirectory().getChildFile ("skin");
}

int readSkinFile (const juce::File& file)
{
    // Read as atoi would, but saturating instead of overflowing: strtol clamps to the range of
    // long, which is then clamped again to int where long is wider.
    const auto text = file.loadFileAsString();
    const auto value = std::strtol (text.toRawUTF8(), nullptr, 10);
    const auto clamped = (int) juce::jlimit ((long) INT_MIN, (long) INT_MAX, value);

    if (clamped < 0)
        return 0;

    return juce::jmin (clamped, skinNames.size() - 1);
}

std::atomic<int>& skinIndex()
{
    static std::atomic<int> index{ readSkinFile (skinFile()) };
    return index;
}

juce::Colour skinColour()
{
    // setSkin stores what it is given; an index outside the table must not read past it.
    return skinColours[juce::jlimit (0, (int) std::size (skinColours) - 1, skinIndex().load())];
}

int getSkin()
{
    return skinIndex().load();
}

void setSkin (int index)
{
    skinIndex().store (index);

    // A skin that cannot be stored still holds for this process. The file is replaced only once its
    // new text is written, which File::replaceWithText would attempt (and assert on) regardless.
    const auto file = skinFile();
    file.getParentDirectory().createDirectory();
    juce::TemporaryFile replacement (file);

    if (replacement.getFile().appendText (juce::String (index)))
        replacement.overwriteTargetFileWithTemporary();
}
