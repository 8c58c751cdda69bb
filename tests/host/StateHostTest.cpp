#include "HostTestSupport.h"

#include <cstring>

namespace
{
    constexpr const char* clientRecordName = "JUCEPrivateData";

    // A project state with every part of the instance's state away from a new instance's: the host
    // reaches only the parameters, so the rest comes in through a blob of the plug-in's own.
    const char* storedProject = R"(<PARAMS presetName="Bubble Drums" mixLocked="1" editorWidth="1234">)"
                                R"(<PARAM id="feedback" value="75.0"/><PARAM id="filter" value="2.0"/><PARAM id="pingPong" value="1.0"/>)"
                                R"(<PARAM id="hp" value="634.0"/><PARAM id="output" value="-6.5"/><PARAM id="mix" value="25.0"/>)"
                                R"(<CURVES b0c0="0.25 0.5" b3c2="0.125" b7c2="1 0 1" state="2 1 0 2"/></PARAMS>)";

    /** The plug-in's blob around any text, built byte by byte as its format says. */
    juce::MemoryBlock blobOf (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    }
} // namespace

TEST (HostProjectState, NewInstanceWritesItsBlobAheadOfTheClientsRecord)
{
    auto host = loadPlugin();
    ASSERT_NE (host, nullptr);

    const auto state = host->getComponentState();
    const auto* bytes = static_cast<const char*> (state.getData());
    const auto size = blobSize (state);
    ASSERT_GT (size, 9u);
    ASSERT_LT (size, state.getSize());

    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    EXPECT_EQ (bytes[size - 1], 0);

    const auto text = blobText (state);
    EXPECT_EQ (text.getNumBytesAsUTF8(), size - 9);
    EXPECT_TRUE (text.startsWith (R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS mixLocked="0" editorWidth="0"><PARAM id="feedback" value="30.0"/>)"));
    EXPECT_TRUE (text.endsWith (R"( state="0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"/></PARAMS>)"));
    EXPECT_FALSE (text.contains ("presetName"));

    // The client's record follows: a zero, its bypass tree, that tree's size and its name.
    const auto nameLength = std::strlen (clientRecordName);
    ASSERT_GT (state.getSize(), size + 16 + nameLength);
    const auto recordSize = state.getSize() - size - 16 - nameLength;
    EXPECT_EQ (juce::ByteOrder::littleEndianInt64 (bytes + size), 0u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt64 (bytes + state.getSize() - nameLength - 8), recordSize);
    EXPECT_EQ (juce::String (bytes + state.getSize() - nameLength, nameLength), clientRecordName);

    const auto record = juce::ValueTree::readFromData (bytes + size + 8, recordSize);
    EXPECT_TRUE (record.hasType (clientRecordName));
    EXPECT_FALSE ((bool) record["Bypass"]);
}

TEST (HostProjectState, AnotherInstanceRestoresEverythingSaved)
{
    auto source = loadPlugin();
    auto target = loadPlugin();
    ASSERT_TRUE (source != nullptr && target != nullptr);

    const auto project = juce::parseXML (storedProject);
    ASSERT_NE (project, nullptr);
    source->setComponentState (PluginHost::stateFromPreset (*project));
    ASSERT_EQ (source->setPlainValue ("width", "150"), "");

    const auto saved = source->getComponentState();
    target->setComponentState (saved);

    for (const auto* id : { "feedback", "filter", "pingPong", "hp", "output", "mix", "width", "scale" })
        EXPECT_EQ (target->findParameter (id)->getValue(), source->findParameter (id)->getValue()) << id;

    EXPECT_FLOAT_EQ (target->findParameter ("feedback")->getValue(), 0.75f);
    EXPECT_FLOAT_EQ (target->findParameter ("mix")->getValue(), 0.25f);
    EXPECT_FLOAT_EQ (target->findParameter ("width")->getValue(), 0.75f);

    // Curves, band states, preset name, mix lock and editor width: what the target writes back.
    EXPECT_EQ (target->getComponentState(), saved);
    const auto text = blobText (target->getComponentState());
    EXPECT_TRUE (text.contains (R"(<PARAMS presetName="Bubble Drums" mixLocked="1" editorWidth="1234">)"));
    EXPECT_TRUE (text.contains (R"(b0c0="0.25 0.5 0.16666667 0.2 )"));
    EXPECT_TRUE (text.contains (R"(b3c2="0.125 0.5 0.5 )"));
    EXPECT_TRUE (text.contains (R"(b7c2="1 0 1 0.5 )"));
    EXPECT_TRUE (text.contains (R"(state="2 1 0 2 0 0 0 0 0 0 0 0 0 0 0 0")"));
}

TEST (HostProjectState, ReopenedNewInstanceSoundsTheSame)
{
    // A new instance's curves hold values that six digits do not carry back (0.13333334 and the
    // like); one float off moves that band's echo by a whole sample.
    const auto render = [] (PluginHost& host)
    {
        juce::AudioBuffer<float> audio (2, 48000);
        juce::Random random (5);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

        host.prepare (48000.0, 512);
        host.process (audio);
        host.release();
        return audio;
    };

    auto saved = loadPlugin();
    auto reopened = loadPlugin();
    ASSERT_TRUE (saved != nullptr && reopened != nullptr);
    reopened->setComponentState (saved->getComponentState());

    const auto before = render (*saved), after = render (*reopened);

    for (int c = 0; c < 2; ++c)
        ASSERT_EQ (std::memcmp (after.getReadPointer (c), before.getReadPointer (c), sizeof (float) * (size_t) before.getNumSamples()), 0) << "channel " << c;

    EXPECT_EQ (reopened->getComponentState(), saved->getComponentState());
}

TEST (HostProjectState, UnreadableStatesLeaveTheInstanceAsItWas)
{
    juce::MemoryBlock noise (4096);
    juce::Random random (17);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    // Built as text: the test itself must not run the nesting through JUCE's reader.
    juce::MemoryOutputStream deep;
    deep << "<PARAMS mixLocked=\"1\">";

    for (int i = 0; i < 5000; ++i)
        deep << "<a>";

    for (int i = 0; i < 5000; ++i)
        deep << "</a>";

    deep << "</PARAMS>";

    // A damaged project whose name held an overlong UTF-8 form: taken, it wrote one byte less at
    // every save.
    juce::MemoryBlock overlongForm;
    ASSERT_TRUE (juce::File (TARNWICK_COMPONENT_CORPUS_PATH).getChildFile ("overlong-utf8-in-a-name.bin").loadFileAsData (overlongForm));

    const juce::MemoryBlock cases[] {
        noise,
        blobOf (deep.toString()),
        overlongForm,
        [] {
            auto blob = PluginHost::stateFromPreset (*juce::parseXML (storedProject));
            blob.setSize (blob.getSize() / 2);
            return blob;
        }(),
    };

    auto host = loadPlugin();
    ASSERT_NE (host, nullptr);
    ASSERT_EQ (host->setPlainValue ("feedback", "80"), "");
    const auto before = host->getComponentState();

    for (const auto& state : cases)
    {
        host->setComponentState (state);
        EXPECT_EQ (host->getComponentState(), before);
    }
}

TEST (HostProjectState, DamagedSizeOfTheClientsRecordIsSurvived)
{
    // The client's record ends the state: a zero, its bypass tree, that tree's 64-bit size and its
    // name. Whatever the size field holds, nothing may be read outside the state. A size that fits
    // is taken as the client's; one that does not leaves the record aside, and the plug-in's own
    // blob at the start is still restored.
    auto source = loadPlugin();
    ASSERT_NE (source, nullptr);
    source->setComponentState (PluginHost::stateFromPreset (*juce::parseXML (storedProject)));

    // The bypass reaches the component with the next processed block.
    source->getInstance().getBypassParameter()->setValue (1.0f);
    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    source->prepare (48000.0, 64);
    source->process (silence);
    source->release();

    const auto saved = source->getComponentState();
    const auto nameLength = std::strlen (clientRecordName);
    const auto sizeField = saved.getSize() - nameLength - 8;
    const auto genuine = juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (saved.getData()) + sizeField);
    const auto largestFitting = (juce::uint64) (saved.getSize() - nameLength - 16);
    ASSERT_EQ (genuine, saved.getSize() - blobSize (saved) - nameLength - 16);

    const auto bypassOf = [nameLength] (const juce::MemoryBlock& state)
    {
        const auto* bytes = static_cast<const char*> (state.getData());
        const auto size = juce::ByteOrder::littleEndianInt64 (bytes + state.getSize() - nameLength - 8);
        return (bool) juce::ValueTree::readFromData (bytes + state.getSize() - nameLength - 8 - size, size)["Bypass"];
    };

    ASSERT_TRUE (bypassOf (saved));

    enum Outcome
    {
        restored, // the blob and the bypass
        blobOnly,
        nothing // the whole state taken as the record: the plug-in is handed no bytes
    };

    const struct
    {
        const char* name;
        juce::uint64 size;
        Outcome outcome;
    } cases[]{
        { "exact", genuine, restored },
        { "zero", 0, blobOnly },
        { "one byte", 1, blobOnly },
        { "largest that fits", largestFitting, nothing },
        { "one too big", largestFitting + 1, blobOnly },
        { "state size", saved.getSize(), blobOnly },
        { "huge", 0x7fffffffffffffffull, blobOnly },
        { "-1 as signed", ~0ull, blobOnly },
        { "minus the blob as signed", (juce::uint64) - (juce::int64) blobSize (saved), blobOnly },
        { "lowest signed", 0x8000000000000000ull, blobOnly },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto damaged = saved;
        const auto le = juce::ByteOrder::swapIfBigEndian (c.size);
        damaged.copyFrom (&le, (int) sizeField, sizeof (le));

        auto target = loadPlugin();
        ASSERT_NE (target, nullptr);
        const auto untouched = target->getComponentState();
        target->setComponentState (damaged);

        const auto after = target->getComponentState();
        EXPECT_EQ (blobText (after), blobText (c.outcome == nothing ? untouched : saved));
        EXPECT_EQ (bypassOf (after), c.outcome == restored);
    }
}
