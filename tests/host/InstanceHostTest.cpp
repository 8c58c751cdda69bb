/*
 * Checks a freshly loaded plug-in through the host wrapper: its buses and the layouts it accepts,
 * its latency and tail at each rate, its program list, finite output for odd channel counts and
 * block sizes, and the round trip of its component state. Each test loads its own instances with
 * loadPlugin. A prepare is paired with a release around each processing run. Program lists and the
 * bypass parameter's ID come from controllerInfo, which is read once for the whole run.
 */
#include "HostTestSupport.h"

#include "host/HostCommands.h"

using juce::AudioChannelSet;

TEST (HostBuses, OneStereoInputAndOutputAndNoMidi)
{
    auto host = loadPlugin();
    ASSERT_NE (host, nullptr);
    auto& instance = host->getInstance();

    ASSERT_EQ (instance.getBusCount (true), 1);
    ASSERT_EQ (instance.getBusCount (false), 1);
    EXPECT_EQ (instance.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (instance.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance.getBus (true, 0)->getCurrentLayout(), AudioChannelSet::stereo());
    EXPECT_EQ (instance.getBus (false, 0)->getCurrentLayout(), AudioChannelSet::stereo());

    EXPECT_EQ (host->getEventBusCount (true), 0);
    EXPECT_EQ (host->getEventBusCount (false), 0);
    EXPECT_FALSE (instance.acceptsMidi());
    EXPECT_FALSE (instance.producesMidi());
}

TEST (HostBuses, MonoOrStereoOnBothSidesOnly)
{
    const AudioChannelSet sets[] { AudioChannelSet::mono(),
                                   AudioChannelSet::stereo(),
                                   AudioChannelSet::createLCR(),
                                   AudioChannelSet::create5point1() };

    auto host = loadPlugin();
    ASSERT_NE (host, nullptr);

    for (const auto& input : sets)
        for (const auto& output : sets)
        {
            SCOPED_TRACE (input.getDescription() + " -> " + output.getDescription());
            // Of the 16 pairs only mono to mono and stereo to stereo may be accepted: mono to
            // stereo differs across the sides, and LCR to LCR has three channels.
            EXPECT_EQ (host->isLayoutAccepted (input, output), input == output && input.size() <= 2);
        }
}

TEST (HostTiming, NoLatencyAndATenSecondTailAtEveryRate)
{
    auto host = loadPlugin();
    ASSERT_NE (host, nullptr);

    for (const auto rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        // Each rate gets its own prepare and release, so the tail is read from a fresh preparation
        // at that rate.
        host->prepare (rate, 512);
        EXPECT_EQ (host->getInstance().getLatencySamples(), 0);
        // The tail is ten seconds in samples: at 48000 Hz that is 480000, and every listed rate
        // gives a whole number.
        EXPECT_EQ (host->getTailSamples(), (juce::int64) (10.0 * rate));
        host->release();
    }
}

TEST (HostPrograms, OneListWithOneProgramNamedDefault)
{
    const auto& lists = controllerInfo().programLists;
    ASSERT_EQ (lists.size(), 1u);
    EXPECT_EQ (lists[0].programs, juce::StringArray ("Default"));
}

TEST (HostProcessing, BlocksComeBackFinite)
{
    struct Case
    {
        int channels, blockSize;
    };

    // The cases cover mono, a one-sample block, a block of 37 that is not a power of two, and one
    // large block.
    const Case cases[] { { 2, 512 }, { 1, 512 }, { 2, 1 }, { 1, 37 }, { 2, 4096 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels, blocks of " + juce::String (c.blockSize));
        // A new instance per case, so the channel count set by one case never carries into the
        // next.
        auto host = loadPlugin();
        ASSERT_NE (host, nullptr);
        ASSERT_TRUE (host->setChannels (c.channels));

        auto audio = makeTestSignal (c.channels, 44100.0, 1.0);
        host->prepare (44100.0, c.blockSize);
        host->process (audio);
        host->release();

        ASSERT_EQ (audio.getNumChannels(), c.channels);
        // One second of signal at 44100 Hz is 44100 samples; processing must leave the buffer's
        // shape as it was.
        ASSERT_EQ (audio.getNumSamples(), 44100);

        for (int channel = 0; channel < c.channels; ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (channel, i))) << "channel " << channel << ", sample " << i;
    }
}

TEST (HostState, RestoredStateGivesBackTheSameBytes)
{
    auto source = loadPlugin();
    auto target = loadPlugin();
    ASSERT_TRUE (source != nullptr && target != nullptr);

    const auto state = source->getComponentState();
    ASSERT_GT (state.getSize(), 0u);

    target->setComponentState (state);
    // The target is restored from a default state and must give back exactly the same bytes.
    EXPECT_EQ (target->getComponentState(), state);
}

TEST (HostState, AStoredBypassComesBackInAnotherInstance)
{
    auto source = loadPlugin();
    auto target = loadPlugin();
    ASSERT_TRUE (source != nullptr && target != nullptr);

    // This rests on bypass being the last parameter the controller lists.
    const auto bypassKey = juce::String (controllerInfo().parameters.back().id);
    const auto defaultState = source->getComponentState();
    ASSERT_EQ (source->setPlainValue (bypassKey, "1"), "");
    const auto bypassedState = source->getComponentState();
    // Without a difference here, the round trip below could not show that bypass was stored at
    // all.
    EXPECT_NE (bypassedState, defaultState);

    target->setComponentState (bypassedState);
    EXPECT_EQ (target->findParameter (bypassKey)->getValue(), 1.0f);
    EXPECT_EQ (target->getComponentState(), bypassedState);
}

TEST (HostState, PresetBecomesThePluginsOwnStateBlob)
{
    const auto preset = juce::parseXML (R"(<PARAMS presetName="Test"><PARAM id="mix" value="25"/></PARAMS>)");
    ASSERT_NE (preset, nullptr);

    const auto state = PluginHost::stateFromPreset (*preset);
    ASSERT_GT (state.getSize(), 4u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (state.getData()), 4), "VC2!");

    const auto unwrapped = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (unwrapped, nullptr);
    // Attribute order counts in this comparison, since the second argument does not ignore it.
    EXPECT_TRUE (unwrapped->isEquivalentTo (preset.get(), false));
}
