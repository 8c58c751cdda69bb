/*
 * Runs the host tool's commands (info, render, screenshot) inside the test process through
 * runHostCommand against the built bundle, and checks each exit code and what went to standard
 * output and standard error. The run helper captures both streams, writeWav makes input audio from
 * makeTestSignal, and openWav reads rendered files back. Each HostCommands test gets its own
 * temporary folder, made in SetUp and deleted in TearDown. The tests cover info as JSON and text,
 * the shape of render's output, state files restoring to the same bytes, preset loading, and
 * failures that report one line.
 */
#include "HostTestSupport.h"

#include "host/HostCommands.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    // Keeps the exit code with both streams' text, so a failed assertion can print err next to it.
    struct Outcome
    {
        int exitCode;
        juce::String out, err;
    };

    // The command writes into memory streams, not the console, and their text is read only after
    // it returns.
    Outcome run (const juce::StringArray& args)
    {
        juce::MemoryOutputStream out, err;
        const auto exitCode = runHostCommand (args, out, err);
        return { exitCode, out.toString(), err.toString() };
    }

    // The released input stream goes to the reader, which owns it from then on; callers check the
    // result for null.
    std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
    {
        return std::unique_ptr<juce::AudioFormatReader> (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    }

    // Writes a 16-bit WAV of the test signal lasting numSamples / sampleRate seconds, e.g. 5000 /
    // 22050 ≈ 0.227 s. An ASSERT failing here returns only from this helper, so the test goes on
    // and fails later.
    void writeWav (const juce::File& file, int numChannels, double sampleRate, int numSamples)
    {
        auto stream = file.createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        // Released only after the writer exists: if createWriterFor failed, the unique_ptr still
        // deletes the stream. From here the writer owns it.
        stream.release();
        // The writer finishes the file when it is destroyed at the end of this function.
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (makeTestSignal (numChannels, sampleRate, numSamples / sampleRate), 0, numSamples));
    }

    class HostCommands : public ::testing::Test
    {
    protected:
        // A test whose folder cannot be made fails here, before any file is written.
        void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
        void TearDown() override { folder.deleteRecursively(); }

        juce::File file (const char* name) const { return folder.getChildFile (name); }
        juce::String path (const char* name) const { return file (name).getFullPathName(); }

        // Passed as the BUNDLE argument to every command.
        const juce::String bundle = bundleUnderTest().getFullPathName();
        // CTest runs tests side by side, each in a process of its own, so every test has a folder of its own.
        const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("TarnwickHostTests-" + juce::Uuid().toString());
    };
} // namespace

TEST_F (HostCommands, InfoJsonCarriesEverySection)
{
    // --rate sets the rate that the sample counts below are reported at.
    const auto outcome = run ({ "info", bundle, "--json", "--rate", "48000" });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ (outcome.err, "");

    const auto info = juce::JSON::parse (outcome.out);
    EXPECT_EQ (info["factory"]["vendor"], juce::var ("Velmora"));
    EXPECT_EQ (info["classes"].size(), 2);
    EXPECT_EQ (info["classes"][0]["sdkVersion"], juce::var ("VST 3.8.0"));
    EXPECT_EQ (info["classes"][0]["subCategories"], juce::var ("Fx|Delay"));
    // Sixteen parameters, with Mix at index 13 and a two-step first parameter; the text test
    // counts the same sixteen.
    EXPECT_EQ (info["parameters"].size(), 16);
    EXPECT_EQ (info["parameters"][13]["title"], juce::var ("Mix"));
    EXPECT_EQ (info["parameters"][13]["id"], juce::var (expectedParameterId ("mix")));
    EXPECT_EQ (info["parameters"][0]["stepCount"], juce::var (2));
    EXPECT_EQ (info["buses"]["inputs"][0]["name"], juce::var ("Input"));
    EXPECT_EQ (info["buses"]["outputs"][0]["channels"], juce::var (2));
    EXPECT_EQ (info["eventBuses"]["inputs"], juce::var (0));
    EXPECT_EQ (info["latencySamples"], juce::var (0));
    // Ten seconds of tail: 480000 / 48000 = 10, and the text test's 441000 is ten seconds at 44100
    // Hz.
    EXPECT_EQ (info["tailSamples"], juce::var (480000));
    EXPECT_EQ (info["programLists"][0]["programs"][0], juce::var ("Default"));
    EXPECT_GT ((int) info["stateSize"], 0);

    const bool accepted[] { true, true, false, false }; // mono, stereo, mono to stereo, stereo to mono
    ASSERT_EQ (info["layouts"].size(), (int) std::size (accepted));

    for (int i = 0; i < info["layouts"].size(); ++i)
        EXPECT_EQ ((bool) info["layouts"][i]["accepted"], accepted[i]) << i;
}

TEST_F (HostCommands, InfoTextListsEveryParameter)
{
    const auto outcome = run ({ "info", bundle });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    EXPECT_TRUE (outcome.out.contains ("sdkVersion: VST 3.8.0"));
    EXPECT_TRUE (outcome.out.contains ("tailSamples: 441000"));
    // The "parameters:" heading followed by one line for each of the 16 parameters puts "buses:"
    // 17 lines below it.
    EXPECT_EQ (juce::StringArray::fromLines (outcome.out).indexOf ("parameters:") + 17,
               juce::StringArray::fromLines (outcome.out).indexOf ("buses:"));
}

TEST_F (HostCommands, RenderWritesFloatWavOfTheInputsShape)
{
    writeWav (file ("mono22k.wav"), 1, 22050.0, 5000);
    writeWav (file ("stereo48k.wav"), 2, 48000.0, 4800);

    struct Case
    {
        juce::StringArray args;
        int channels;
        double sampleRate;
        juce::int64 length;
    };

    // Without input the default is 2 channels at 44100 Hz for 88200 samples (two seconds); 0.5 s
    // at 48000 gives 24000. With an input file, channels and length follow the file, and --rate
    // 96000 on the 48 kHz file keeps its 4800 samples but labels them 96 kHz.
    const Case cases[] {
        { {}, 2, 44100.0, 88200 },
        { { "--channels", "1", "--rate", "48000", "--seconds", "0.5", "--block", "100" }, 1, 48000.0, 24000 },
        { { path ("mono22k.wav") }, 1, 22050.0, 5000 },
        { { path ("stereo48k.wav"), "--block", "1", "--param", "mix=0", "--param", "filter=2" }, 2, 48000.0, 4800 },
        { { path ("stereo48k.wav"), "--rate", "96000" }, 2, 96000.0, 4800 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        juce::StringArray args { "render", bundle };
        // A first extra argument without "--" is the input file. The arguments are arranged as
        // render BUNDLE [IN.wav] OUT.wav options: for { mono22k.wav } that is render bundle
        // mono22k.wav out.wav, and for { --channels 1 ... } it is render bundle out.wav --channels
        // 1 ....
        const auto hasInput = ! c.args.isEmpty() && ! c.args[0].startsWith ("--");
        // Adds only the input path, if there is one; with no extra arguments it adds nothing.
        args.addArray (c.args, 0, hasInput ? 1 : 0);
        args.add (path ("out.wav"));
        args.addArray (c.args, hasInput ? 1 : 0);

        const auto outcome = run (args);
        ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
        EXPECT_TRUE (outcome.out.startsWith ("rendered"));

        const auto reader = openWav (file ("out.wav"));
        ASSERT_NE (reader, nullptr);
        EXPECT_TRUE (reader->usesFloatingPointData);
        EXPECT_EQ (reader->bitsPerSample, 32u);
        EXPECT_EQ (reader->numChannels, (unsigned int) c.channels);
        EXPECT_EQ (reader->sampleRate, c.sampleRate);
        EXPECT_EQ (reader->lengthInSamples, c.length);

        // Reads the whole rendered file so the checks below can see every sample.
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));
        EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.0f);

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (channel, i)));
    }
}

TEST_F (HostCommands, StateFilesCarryTheComponentStateBytes)
{
    // The last parameter's id is set to 1, which gives a state that differs from a fresh
    // instance's.
    const auto bypassKey = juce::String (controllerInfo().parameters.back().id);
    const auto bypassed = run ({ "render", bundle, path ("a.wav"), "--seconds", "0.1", "--param", bypassKey + "=1", "--state-out", path ("bypassed.state") });
    ASSERT_EQ (bypassed.exitCode, 0) << bypassed.err;

    const auto restored = run ({ "render", bundle, path ("b.wav"), "--seconds", "0.1", "--state-in", path ("bypassed.state"), "--state-out", path ("restored.state") });
    ASSERT_EQ (restored.exitCode, 0) << restored.err;

    const auto fresh = run ({ "render", bundle, path ("c.wav"), "--seconds", "0.1", "--state-out", path ("fresh.state") });
    ASSERT_EQ (fresh.exitCode, 0) << fresh.err;

    juce::MemoryBlock bypassedState, restoredState, freshState;
    ASSERT_TRUE (file ("bypassed.state").loadFileAsData (bypassedState));
    ASSERT_TRUE (file ("restored.state").loadFileAsData (restoredState));
    ASSERT_TRUE (file ("fresh.state").loadFileAsData (freshState));
    // Loading the bypassed state and saving again must give the same bytes, and the fresh state
    // must differ, so the files carry the setting.
    EXPECT_EQ (restoredState, bypassedState);
    EXPECT_NE (freshState, bypassedState);

    auto host = loadPlugin();
    ASSERT_NE (host, nullptr);
    // A newly loaded instance's component state equals the fresh render's file byte for byte, so
    // --state-out writes the raw component state.
    EXPECT_EQ (host->getComponentState(), freshState);
}

TEST_F (HostCommands, PresetFileIsAccepted)
{
    // A minimal preset with one parameter; only the exit code is checked.
    ASSERT_TRUE (file ("p.tkpreset").replaceWithText (R"(<?xml version="1.0"?><PARAMS><PARAM id="mix" value="25"/></PARAMS>)"));
    const auto outcome = run ({ "render", bundle, path ("out.wav"), "--seconds", "0.1", "--preset", path ("p.tkpreset") });
    EXPECT_EQ (outcome.exitCode, 0) << outcome.err;
}

TEST_F (HostCommands, FailuresExitWithOneLine)
{
    ASSERT_TRUE (file ("notes.txt").replaceWithText ("not audio"));
    ASSERT_TRUE (file ("Empty.vst3").createDirectory());
    writeWav (file ("stereo.wav"), 2, 44100.0, 100);
    const auto out = path ("out.wav");

    struct Case
    {
        juce::StringArray args;
        const char* message;
    };

    // A missing bundle, an empty .vst3 folder and a text file all fail with the same module
    // message. Empty.vst3 used as an output path is a folder, so writing there fails.
    const Case cases[] {
        { {}, "no command given" },
        { { "frobnicate" }, "unknown command frobnicate" },
        { { "info" }, "info takes one BUNDLE" },
        { { "info", bundle, "--verbose" }, "unknown option --verbose" },
        { { "info", bundle, "--rate" }, "--rate needs a value" },
        { { "info", path ("Missing.vst3") }, "cannot load the VST3 module" },
        { { "info", path ("Empty.vst3") }, "cannot load the VST3 module" },
        { { "info", path ("notes.txt") }, "cannot load the VST3 module" },
        { { "render", path ("Empty.vst3"), out }, "no VST3 plug-in found" },
        { { "render", bundle }, "render takes BUNDLE [IN.wav] OUT.wav" },
        { { "render", bundle, out, "--param", "nope=1" }, "unknown parameter \"nope\"" },
        { { "render", bundle, out, "--param", "mix" }, "--param takes ID=VALUE" },
        { { "render", bundle, out, "--param", "mix=lots" }, "not a number" },
        { { "render", bundle, out, "--channels", "3" }, "--channels takes a whole number from 1 to 2" },
        { { "render", bundle, out, "--block", "0" }, "--block takes a whole number" },
        { { "render", bundle, out, "--rate", "fast" }, "--rate takes a number" },
        { { "render", bundle, out, "--seconds", "-1" }, "--seconds takes a number" },
        { { "render", bundle, path ("missing.wav"), out }, "cannot read" },
        { { "render", bundle, path ("notes.txt"), out }, "as audio" },
        { { "render", bundle, path ("stereo.wav"), out, "--channels", "1" }, "has 2 channels, not 1" },
        { { "render", bundle, out, "--preset", path ("missing.tkpreset") }, "as an XML document" },
        { { "render", bundle, out, "--preset", path ("notes.txt") }, "as an XML document" },
        { { "render", bundle, out, "--state-in", path ("missing.state") }, "cannot read" },
        { { "render", bundle, out, "--preset", path ("a"), "--state-in", path ("b") }, "give one of them" },
        { { "render", bundle, path ("Empty.vst3") }, "cannot write" },
        { { "render", bundle, out, "--state-out", path ("Empty.vst3") }, "cannot write" },
        { { "screenshot", bundle }, "screenshot takes BUNDLE OUT.png" },
        { { "screenshot", bundle, out, "--width", "0" }, "--width takes a whole number" },
        { { "screenshot", bundle, out, "--drag", "1,2,3" }, "--drag takes X,Y or X,Y,X2,Y2" },
        { { "screenshot", bundle, out, "--drag", "1.5,2" }, "--drag takes X,Y or X,Y,X2,Y2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto outcome = run (c.args);
        EXPECT_EQ (outcome.exitCode, 1);
        EXPECT_EQ (outcome.out, "");
        // Every failure begins with the tool's name, so it can be told apart in a script's
        // combined output.
        EXPECT_TRUE (outcome.err.startsWith ("TarnwickHost: ")) << outcome.err;
        EXPECT_TRUE (outcome.err.contains (c.message)) << outcome.err;
        // The trailing newline is trimmed first, so a message of one line that ends in a newline
        // counts as one line.
        EXPECT_EQ (juce::StringArray::fromLines (outcome.err.trimEnd()).size(), 1) << outcome.err;
    }
}
