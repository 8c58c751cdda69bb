#include "HostTestSupport.h"

#include "host/HostCommands.h"

namespace
{
    juce::Array<juce::File> factoryPresetFiles()
    {
        auto files = juce::File (TARNWICK_PRESETS_PATH).findChildFiles (juce::File::findFiles, false, "*.tkpreset");
        files.sort();
        return files;
    }
} // namespace

TEST (FactoryPresetsHost, EveryPresetSoundsThroughTheBundle)
{
    // The lowest rate the plug-in supports: the 29 presets in Lineal mode make this test slow, and
    // here they take little more than half the time they take at 44.1 kHz.
    constexpr double sampleRate = 22050.0;
    const auto files = factoryPresetFiles();
    ASSERT_EQ (files.size(), 43);

    auto host = loadPlugin();
    ASSERT_NE (host, nullptr);
    auto* mix = host->findParameter ("mix");
    ASSERT_NE (mix, nullptr);

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        const auto preset = juce::parseXML (file);
        ASSERT_NE (preset, nullptr);

        // Every preset starts from silent echo lines, as it would in a freshly opened project.
        host->setComponentState (PluginHost::stateFromPreset (*preset));
        host->prepare (sampleRate, 512);

        const auto presetMix = preset->getChildByAttribute ("id", "mix")->getDoubleAttribute ("value");
        EXPECT_NEAR (mix->getValue(), presetMix / 100.0, 1.0e-6) << "the host does not see the preset's state";

        auto audio = makeTestSignal (2, sampleRate, 2.0);
        host->process (audio);
        host->release();

        float peak = 0.0f;
        bool finite = true;

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        {
            const auto* samples = audio.getReadPointer (channel);

            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                finite = finite && std::isfinite (samples[i]);
                peak = std::max (peak, std::abs (samples[i]));
            }
        }

        // The loudest preset peaks near 1.4 on this signal; the bound leaves room for resonant
        // echoes well beyond that, while a runaway feedback loop, or a Lineal bank that played
        // its placeholder impulses in every band, would pass it.
        EXPECT_TRUE (finite);
        EXPECT_GT (peak, 1.0e-3f);
        EXPECT_LT (peak, 8.0f);
    }
}
