#include "processor/FactoryPresets.h"
#include "processor/TarnwickProcessor.h"

// Writes the fuzzers' seed corpus: host state blobs and user preset files as an instance makes
// them. The factory presets need no copy; the fuzzers read them where they lie.
//     MakeCorpus tests/fuzz/corpus
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "Usage: MakeCorpus CORPUS_FOLDER\n");
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto corpus = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto stateFolder = corpus.getChildFile ("state");
    const auto presetFolder = corpus.getChildFile ("preset");

    const auto write = [&] (TarnwickProcessor& processor, const juce::String& name)
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);

        // A user preset is the same tree without the two root attributes, as savePreset writes it.
        return stateFolder.createDirectory().wasOk() && presetFolder.createDirectory().wasOk() && stateFolder.getChildFile (name + ".bin").replaceWithData (blob.getData(), blob.getSize()) && processor.getFullState().createXml()->writeTo (presetFolder.getChildFile (name + ".tkpreset"));
    };

    TarnwickProcessor processor;
    bool written = write (processor, "new-instance");

    for (int seed = 1; seed <= 3; ++seed)
    {
        juce::Random random (seed);
        processor.randomise (random, 0.2f, false);
        processor.bandState[seed] = CurveModel::bandOff;
        processor.bandState[seed + 8] = CurveModel::bandLocked;
        processor.mixLocked = seed == 2;
        processor.editorWidth = 600 + 300 * seed;
        written = write (processor, "randomised-" + juce::String (seed)) && written;
    }

    // A factory preset (tonal, Soft bank) in a host's project carries its name.
    processor.loadFactoryPreset (factoryPresetNames().indexOf ("Resonator Blend"));
    written = write (processor, "factory-preset") && written;

    return written ? 0 : 1;
}
