// Compares two renders of the same input with the same settings, sample by sample:
//
//   TarnwickCompareRenders REFERENCE.wav OTHER.wav TOLERANCE
//
// Prints the largest and the RMS difference, and exits with 1 when the files differ in shape or
// the largest difference exceeds TOLERANCE (linear, full scale 1.0).

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace
{
    struct Render
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
    };

    bool readRender (const juce::File& file, Render& render)
    {
        juce::WavAudioFormat wav;
        // With true, the reader takes ownership of the stream. The reader is null when the file is
        // missing or is not WAV.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
            return false;

        render.sampleRate = reader->sampleRate;
        // The buffer holds the whole file; the length is cast to int.
        render.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        // The two trues read the file's left and right channels. read's success is the result.
        return reader->read (&render.samples, 0, render.samples.getNumSamples(), 0, true, true);
    }

    juce::String decibels (double gain)
    {
        // The -400 dB floor makes a zero gain print as -400 rather than minus infinity.
        return juce::String (juce::Decibels::gainToDecibels (gain, -400.0), 1) + " dB";
    }
} // namespace

int main (int argc, char* argv[])
{
    // Usage errors exit with 2; unreadable files and differences exit with 1.
    if (argc != 4)
    {
        std::cerr << "usage: TarnwickCompareRenders REFERENCE.wav OTHER.wav TOLERANCE\n";
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Text that is not a number reads as 0, which then demands identical samples.
    const auto tolerance = juce::String (argv[3]).getDoubleValue();
    Render reference, other;

    // Relative paths resolve against the working directory.
    for (auto [path, render] : { std::pair{ argv[1], &reference }, std::pair{ argv[2], &other } })
    {
        if (! readRender (cwd.getChildFile (path), *render))
        {
            std::cerr << "cannot read " << path << "\n";
            return 1;
        }
    }

    // Shapes are checked first, so the loop below indexes both buffers within range.
    if (reference.sampleRate != other.sampleRate || reference.samples.getNumChannels() != other.samples.getNumChannels() || reference.samples.getNumSamples() != other.samples.getNumSamples())
    {
        std::cerr << "the renders differ in rate, channels or length\n";
        return 1;
    }

    double peak = 0.0, largest = 0.0, squares = 0.0;
    int largestChannel = 0, largestSample = 0;

    for (int channel = 0; channel < reference.samples.getNumChannels(); ++channel)
    {
        for (int i = 0; i < reference.samples.getNumSamples(); ++i)
        {
            const double a = reference.samples.getSample (channel, i);
            const double difference = std::abs (other.samples.getSample (channel, i) - a);

            // A NaN or infinity in either file makes the difference non-finite and fails at once.
            if (! std::isfinite (difference))
            {
                std::cerr << "a render holds a value that is not finite\n";
                return 1;
            }

            // The peak is taken from the reference alone, to put the differences in scale.
            peak = std::max (peak, std::abs (a));
            squares += difference * difference;

            // Strict comparison keeps the first position where the largest difference occurs.
            if (difference > largest)
            {
                largest = difference;
                largestChannel = channel;
                largestSample = i;
            }
        }
    }

    const auto count = (double) reference.samples.getNumChannels() * reference.samples.getNumSamples();
    const auto rms = std::sqrt (squares / count);

    std::cout << "reference peak " << peak << " (" << decibels (peak) << ")"
              << "; largest difference " << largest << " (" << decibels (largest) << ")"
              << " at channel " << largestChannel << ", sample " << largestSample
              << "; RMS difference " << rms << " (" << decibels (rms) << ")"
              << "; tolerance " << tolerance << "\n";

    // A difference equal to the tolerance passes: with a tolerance of 0.001 and a largest
    // difference of 0.001, the exit code is 0.
    return largest <= tolerance ? 0 : 1;
}
