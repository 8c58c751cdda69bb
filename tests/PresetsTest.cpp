/*
 * Saves user presets into a temporary application-data folder and loads them back. The UserPresets
 * fixture sets up that folder before each test and gives each test a fresh processor. savePreset
 * writes a file under the preset folder, and loadPresetFile reads one. The tests then check
 * getPresetName, isModified and getFullState after each step. savedDocument is the exact text a
 * save produces, with LF line ends where the file holds CRLF. The cases cover legal file names and
 * escaping, overwriting, a folder that cannot be made, names taken from file names, a full round
 * trip, unreadable files, a byte-order mark, a root of another type and a mix lock inside a file.
 */
#include <gtest/gtest.h>

#include "ScopedApplicationData.h"
#include "StateHelpers.h"
#include "processor/Parameters.h"
#include "processor/TarnwickProcessor.h"

namespace
{
    using StateHelpers::plain;
    using StateHelpers::setPlain;

    namespace P = ParameterIds;

    // A new instance with the feedback at 50, saved as "My Preset", line by line.
    const char* const savedDocument = R"(<?xml version="1.0" encoding="UTF-8"?>

<PARAMS presetName="My Preset">
  <PARAM id="feedback" value="50.0"/>
  <PARAM id="filter" value="1.0"/>
  <PARAM id="hp" value="10.0"/>
  <PARAM id="inKey" value="1.0"/>
  <PARAM id="mix" value="50.0"/>
  <PARAM id="morph" value="0.0"/>
  <PARAM id="output" value="0.0"/>
  <PARAM id="pingPong" value="0.0"/>
  <PARAM id="processing" value="0.0"/>
  <PARAM id="release" value="0.0"/>
  <PARAM id="scale" value="50.0"/>
  <PARAM id="smoothing" value="100.0"/>
  <PARAM id="tonal" value="0.0"/>
  <PARAM id="warp" value="0.0"/>
  <PARAM id="width" value="100.0"/>
  <CURVES b0c0="0.1 0.13333334 0.16666667 0.2 0.23333335 0.26666668 0.3 0.33333334 0.36666667 0.4 0.43333334 0.46666667 0.5 0.53333336 0.56666666 0.6"
          b0c2="0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5"
          b1c0="0.17142858 0.1952381 0.21904762 0.24285714 0.26666668 0.2904762 0.31428573 0.33809525 0.36190477 0.3857143 0.40952381 0.43333334 0.45714286 0.4809524 0.50476193 0.5285714"
          b1c2="0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5"
          b2c0="0.24285716 0.25714287 0.27142859 0.2857143 0.3 0.31428573 0.32857144 0.34285715 0.35714287 0.37142858 0.3857143 0.4 0.41428572 0.42857146 0.44285715 0.4571429"
          b2c2="0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5"
          b3c0="0.31428573 0.31904763 0.32380953 0.32857144 0.33333337 0.33809525 0.34285715 0.34761906 0.35238096 0.35714287 0.36190477 0.36666667 0.37142858 0.37619048 0.3809524 0.3857143"
          b3c2="0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5"
          b4c0="0.3857143 0.3809524 0.37619048 0.37142858 0.36666667 0.36190477 0.3571429 0.35238096 0.34761906 0.34285715 0.33809525 0.33333334 0.32857144 0.32380956 0.31904763 0.31428573"
          b4c2="0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5"
          b5c0="0.45714286 0.44285715 0.42857146 0.41428572 0.40000004 0.3857143 0.3714286 0.35714287 0.34285715 0.32857144 0.31428573 0.3 0.2857143 0.27142859 0.25714287 0.24285716"
          b5c2="0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5"
          b6c0="0.5285714 0.5047619 0.48095238 0.4571429 0.43333337 0.40952381 0.38571432 0.36190477 0.33809525 0.31428573 0.2904762 0.2666667 0.24285716 0.21904764 0.19523811 0.17142859"
          b6c2="0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5"
          b7c0="0.6 0.56666666 0.5333333 0.5 0.4666667 0.43333334 0.40000004 0.36666667 0.33333334 0.3 0.26666668 0.23333335 0.20000002 0.16666672 0.13333336 0.100000024"
          b7c2="0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5"
          state="0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"/>
</PARAMS>
)";

    /** Keeps the user's application-data folder in a temporary folder for the length of a test,
        so that nothing here ever touches the real preset folder.
    */
    class UserPresets : public testing::Test
    {
    protected:
        // Members are built in declaration order: scope, then folder, then processor. So both the
        // processor and presetFolder() already see the temporary root. The isAChildOf check stops
        // the test before anything is written if the folder resolves elsewhere.
        void SetUp() override
        {
            ASSERT_TRUE (scope.root.isDirectory());
            folder = TarnwickProcessor::presetFolder();
            ASSERT_TRUE (folder.isAChildOf (scope.root)) << folder.getFullPathName();
        }

        /** A file in the preset folder holding exactly these bytes. */
        juce::File writeFile (const juce::String& name, const std::string& bytes)
        {
            // A new instance does not create the folder, as the first test shows, so it is made
            // here before any file is written.
            folder.createDirectory();
            const auto file = folder.getChildFile (name);
            // The raw bytes are written with no text conversion, so a test can place invalid UTF-8
            // or a byte-order mark in the file.
            file.replaceWithData (bytes.data(), bytes.size());
            return file;
        }

        ScopedApplicationData scope;
        juce::File folder;
        TarnwickProcessor processor;
    };
} // namespace

TEST_F (UserPresets, FolderAndNameOfANewInstance)
{
    // The folder sits three levels below application data. It does not exist until the first save,
    // and a new instance is named "Init".
    EXPECT_EQ (folder, scope.applicationData().getChildFile ("Velmora").getChildFile ("Tarnwick").getChildFile ("Presets"));
    EXPECT_FALSE (folder.exists());
    EXPECT_EQ (processor.getPresetName(), "Init");
}

TEST_F (UserPresets, SaveCreatesTheFolderAndWritesTheDocument)
{
    // A changed parameter makes the instance count as modified, so the test can show that a
    // successful save clears that flag.
    setPlain (processor, P::feedback, 50.0f);
    ASSERT_TRUE (processor.isModified());
    ASSERT_TRUE (processor.savePreset ("My Preset"));

    const auto file = folder.getChildFile ("My Preset.tkpreset");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // The file uses CRLF line ends. Turning each \n of the expected text into \r\n makes the
    // comparison byte for byte.
    EXPECT_EQ (bytes.toString(), juce::String (savedDocument).replace ("\n", "\r\n"));

    EXPECT_EQ (processor.getPresetName(), "My Preset");
    EXPECT_FALSE (processor.isModified());
}

TEST_F (UserPresets, FileNamesAreMadeLegalAndTextIsEscaped)
{
    struct Case
    {
        const char* name;
        const char* fileName;
        const char* rootLine;
    };

    // Characters that are illegal in a path are dropped from the file name but kept in the
    // presetName attribute. There, XML escaping turns <, >, & and quotes into entities and
    // non-ASCII characters into numeric references.
    const Case cases[] {
        { "a/b:c?", "abc", "<PARAMS presetName=\"a/b:c?\">" },
        { "Caf\xc3\xa9 <R\xc3\xa9> & \"x\"", "Caf\xc3\xa9 R\xc3\xa9 & x", "<PARAMS presetName=\"Caf&#233; &lt;R&#233;&gt; &amp; &quot;x&quot;\">" },
#if ! JUCE_WINDOWS
        // JUCE's legal-name rule keeps control characters, which Windows refuses in file names:
        // there the save fails like any other failed write.
        { "Tab\there", "Tab\there", "<PARAMS presetName=\"Tab&#9;here\">" },
#endif
    };

    for (const auto& c : cases)
    {
        const auto name = juce::String::fromUTF8 (c.name);
        const auto fileName = juce::String::fromUTF8 (c.fileName);
        SCOPED_TRACE (name);

        ASSERT_TRUE (processor.savePreset (name));
        EXPECT_EQ (processor.getPresetName(), name);

        const auto file = folder.getChildFile (fileName + ".tkpreset");
        ASSERT_TRUE (file.existsAsFile());
        // Index 2 is the root element, because the saved document starts with the XML declaration
        // followed by a blank line.
        EXPECT_EQ (juce::StringArray::fromLines (file.loadFileAsString())[2], c.rootLine);

        TarnwickProcessor other;
        // On load, the name comes from the file name rather than the stored attribute, so the
        // legalised form is what comes back.
        other.loadPresetFile (file);
        EXPECT_EQ (other.getPresetName(), fileName);
    }
}

TEST_F (UserPresets, SavingUnderAnExistingNameOverwrites)
{
    setPlain (processor, P::feedback, 40.0f);
    ASSERT_TRUE (processor.savePreset ("Same"));
    setPlain (processor, P::feedback, 60.0f);
    ASSERT_TRUE (processor.savePreset ("Same"));

    // The second save replaces the file: the folder holds one entry, and it has the later value.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    TarnwickProcessor other;
    other.loadPresetFile (folder.getChildFile ("Same.tkpreset"));
    EXPECT_EQ (plain (other, P::feedback), 60.0f);
}

TEST_F (UserPresets, FolderThatCannotBeCreated)
{
    // A file where a folder of the path should be.
    ASSERT_TRUE (scope.applicationData().getChildFile ("Velmora").create().wasOk());

    // The save fails because the path segment is a plain file. Even so, the preset takes the new
    // name, stays modified, and no preset folder is made.
    setPlain (processor, P::feedback, 70.0f);
    EXPECT_FALSE (processor.savePreset ("Lost"));

    EXPECT_EQ (processor.getPresetName(), "Lost");
    EXPECT_TRUE (processor.isModified());
    EXPECT_FALSE (folder.exists());
}

TEST_F (UserPresets, NameComesFromTheFileName)
{
    // Only a trailing .tkpreset after a non-empty stem is removed. A bare ".tkpreset" is kept
    // whole, a name with no extension is kept, inner dots stay, and dots in a parent folder's name
    // are ignored.
    const std::pair<const char*, const char*> cases[] {
        { "Warm Pad.tkpreset", "Warm Pad" },
        { "a.b.tkpreset", "a.b" },
        { ".tkpreset", ".tkpreset" },
        { "noext", "noext" },
        { "dotted.folder/noext", "noext" },
    };

    // The content comes from a real save, so every copy below is a valid preset and only its file
    // name changes.
    ASSERT_TRUE (processor.savePreset ("Source"));
    const auto content = folder.getChildFile ("Source.tkpreset").loadFileAsString();

    for (const auto& [fileName, name] : cases)
    {
        const auto file = folder.getChildFile (fileName);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);

        processor.loadPresetFile (file);
        EXPECT_EQ (processor.getPresetName(), name) << fileName;
    }
}

TEST_F (UserPresets, SavedFileRestoresTheState)
{
    // The state is filled from seed 5, given two parameters and two band states off their
    // defaults, saved, then scrambled with seed 6 before the reload. The full state must match
    // what it was at save time.
    juce::Random first (5);
    processor.randomise (first, 0.2f, false);
    setPlain (processor, P::filter, 2.0f);
    setPlain (processor, P::output, -7.3f);
    processor.bandState[3] = CurveModel::bandOff;
    processor.bandState[9] = CurveModel::bandLocked;
    ASSERT_TRUE (processor.savePreset ("Trip"));
    const auto saved = processor.getFullState();

    juce::Random second (6);
    processor.randomise (second, 0.2f, false);
    setPlain (processor, P::filter, 0.0f);
    processor.loadPresetFile (folder.getChildFile ("Trip.tkpreset"));

    EXPECT_TRUE (processor.getFullState().isEquivalentTo (saved));
    EXPECT_EQ (processor.getPresetName(), "Trip");
    EXPECT_EQ (plain (processor, P::filter), 2.0f);
    EXPECT_NEAR (plain (processor, P::output), -7.3f, 1.0e-5f);
    EXPECT_EQ (processor.bandState[3].load(), CurveModel::bandOff);
    EXPECT_EQ (processor.bandState[9].load(), CurveModel::bandLocked);
    EXPECT_FALSE (processor.isModified());
}

// A truncated document, 100000 nested elements, Latin-1 bytes that are not valid UTF-8, a missing
// file, and a folder with a preset's name each leave the state, the name "Init" and the modified
// flag exactly as they were.
TEST_F (UserPresets, UnreadableFilesChangeNothing)
{
    setPlain (processor, P::feedback, 44.0f);
    const auto before = processor.getFullState();

    auto repeated = [] (const std::string& text, int times)
    {
        std::string result;
        while (--times >= 0)
            result += text;
        return result;
    };

    const juce::File files[] {
        writeFile ("Broken.tkpreset", "<PARAMS><PARAM id=\"feedback\" value=\"10\"/>"),
        writeFile ("Deep.tkpreset", "<PARAMS>" + repeated ("<a>", 100000) + repeated ("</a>", 100000) + "</PARAMS>"),
        // Latin-1, as some editors save it: not UTF-8.
        writeFile ("Latin1.tkpreset", "<PARAMS presetName=\"Caf\xe9\"><PARAM id=\"feedback\" value=\"10\"/></PARAMS>"),
        folder.getChildFile ("Missing.tkpreset"),
        folder.getChildFile ("A folder.tkpreset"),
    };

    // getChildFile only names a path, so the fifth entry becomes a folder here, after the list is
    // built.
    ASSERT_TRUE (files[4].createDirectory().wasOk());

    for (const auto& file : files)
    {
        processor.loadPresetFile (file);
        EXPECT_TRUE (processor.getFullState().isEquivalentTo (before)) << file.getFileName();
        EXPECT_EQ (processor.getPresetName(), "Init");
        EXPECT_TRUE (processor.isModified());
    }
}

TEST_F (UserPresets, ByteOrderMarkIsSkipped)
{
    // A UTF-8 byte-order mark before the declaration, plus CRLF line ends, still loads: the name
    // comes from the file and feedback becomes 10.
    processor.loadPresetFile (writeFile ("Marked.tkpreset", "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                                            "<PARAMS><PARAM id=\"feedback\" value=\"10\"/></PARAMS>\r\n"));
    EXPECT_EQ (processor.getPresetName(), "Marked");
    EXPECT_EQ (plain (processor, P::feedback), 10.0f);
}

// A root other than PARAMS loads no values. It only takes the file's name and clears the modified
// flag, leaving the parameters and curves untouched.
TEST_F (UserPresets, RootOfAnotherTypeOnlyRenames)
{
    setPlain (processor, P::feedback, 44.0f);
    const auto curve = processor.curveSlots[0][0][0].load();

    processor.loadPresetFile (writeFile ("Curves Only.tkpreset", "<CURVES b0c0=\"1 1 1 1\"/>"));

    EXPECT_EQ (processor.getPresetName(), "Curves Only");
    EXPECT_EQ (plain (processor, P::feedback), 44.0f);
    EXPECT_EQ (processor.curveSlots[0][0][0].load(), curve);
    EXPECT_FALSE (processor.isModified());
}

TEST_F (UserPresets, MixLockInAPresetFileIsIgnored)
{
    // The mix-lock attribute ends up as a property on the parameter tree, but the processor's
    // mixLocked atomic stays false.
    processor.loadPresetFile (writeFile ("Locked.tkpreset", "<PARAMS mixLocked=\"1\"/>"));

    EXPECT_FALSE (processor.mixLocked.load());
    EXPECT_EQ (processor.parameters.state.getProperty ("mixLocked").toString(), "1");
    EXPECT_EQ (processor.getPresetName(), "Locked");
}
