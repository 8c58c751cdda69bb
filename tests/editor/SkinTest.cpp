/*
 * Tests the skin choice kept in a file. readSkinFile takes the file's leading integer and clamps
 * it to the six known skins, 0 to 5. setSkin writes one digit that readSkinFile reads back, and it
 * changes getSkin, skinColour and the skin's name. When the file cannot be written, the skin still
 * changes in this process. The Skin tests restore the previous skin, since the skin file is shared
 * with other runs.
 */
#include "editor/Palette.h"

#include <gtest/gtest.h>

namespace
{
    // The name becomes the test's suffix through the name generator below.
    struct SkinFileCase
    {
        const char* name;
        const char* content; // nullptr: no file at all
        int expected;
    };

    class SkinFile : public testing::TestWithParam<SkinFileCase>
    {
    };
} // namespace

TEST_P (SkinFile, IsReadAsLeadingIntegerClampedToKnownSkins)
{
    const juce::TemporaryFile file;

    // Without content nothing is written, so the temporary file does not exist.
    if (GetParam().content != nullptr)
    {
        ASSERT_TRUE (file.getFile().replaceWithText (GetParam().content));
    }

    EXPECT_EQ (readSkinFile (file.getFile()), GetParam().expected);
}

// Leading spaces are skipped and trailing letters ignored (" 4abc" gives 4), a plus sign is
// accepted, negatives and words give 0, and values past 5 give 5 even beyond an int's range.
INSTANTIATE_TEST_SUITE_P (Cases,
                          SkinFile,
                          testing::Values (SkinFileCase{ "NoFile", nullptr, 0 },
                                           SkinFileCase{ "Empty", "", 0 },
                                           SkinFileCase{ "Word", "Green", 0 },
                                           SkinFileCase{ "SpaceDigitLetters", " 4abc", 4 },
                                           SkinFileCase{ "PlusSign", "+2", 2 },
                                           SkinFileCase{ "Negative", "-3", 0 },
                                           SkinFileCase{ "PastTheLastSkin", "12", 5 },
                                           SkinFileCase{ "PastAnInt", "99999999999999999999", 5 },
                                           SkinFileCase{ "BelowAnInt", "-99999999999999999999", 0 }),
                          [] (const testing::TestParamInfo<SkinFileCase>& test)
                          { return std::string (test.param.name); });

TEST (Skin, SettingItWritesOneDigitThatTheNextProcessReads)
{
    const auto previous = getSkin();

    // Skin 3 is "Red", and its file holds the single character "3".
    setSkin (3);
    EXPECT_EQ (getSkin(), 3);
    EXPECT_EQ (skinColour(), juce::Colour (0xFFEF4B4B));
    EXPECT_EQ (skinNames[getSkin()], "Red");

    juce::MemoryBlock bytes;
    ASSERT_TRUE (skinFile().loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), "3");
    EXPECT_EQ (readSkinFile (skinFile()), 3);

    setSkin (previous);
}

TEST (Skin, AFolderThatCannotBeWrittenStillChangesTheSkinOfThisProcess)
{
    const auto previous = getSkin();
    const auto folder = skinFile().getParentDirectory();
    // Clears the folder, then puts a plain file in its place.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    // A plain file where the folder should be: neither the folder nor the skin file can be made.
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    setSkin (4);
    EXPECT_EQ (skinColour(), juce::Colour (0xFF8FE34B));

    // Removes the blocking file first, so restoring the previous skin can write its file again.
    folder.deleteFile();
    setSkin (previous);
}
