/*
 * Runs the three commands of the command-line host (info, render and screenshot) and prints the
 * usage text. runHostCommand parses the arguments into a CommandLine, which holds the positional
 * arguments and each option's values, then dispatches on the first positional argument. Each
 * command checks its positional count and its numeric options through readNumber before it loads
 * the bundle. render and screenshot share applySettings to restore a state and set parameters,
 * while info builds a var tree in describePlugin and prints it as JSON or as indented text. Every
 * failure travels up as a juce::Result; runHostCommand turns it into one "TarnwickHost: " line on
 * err and exit code 1.
 */
#include "HostCommands.h"

#include "PlainNumber.h"
#include "PluginHost.h"
#include "PluginModule.h"
#include "ViewHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <map>
#include <vector>
#include <type_traits>

namespace
{
    // runHostCommand prints this text as is for --help or the command help. The options it names
    // are the ones that optionsWithValue and flags let parse accept.
    constexpr const char* usage = R"(Usage:
  TarnwickHost info BUNDLE [--json] [--rate HZ] [--block N]
  TarnwickHost render BUNDLE [IN.wav] OUT.wav [options]
  TarnwickHost screenshot BUNDLE OUT.png [options]
  TarnwickHost --help

Loads a VST3 bundle through the VST3 interfaces, as a host does.

info     The factory and its classes (vendor, names, categories, sub-categories,
         version, SDK version, class flags); every parameter (VST3 id, title, unit,
         step count, flags, default normalised value); the buses and which mono and
         stereo layouts are accepted; latency and tail in samples at --rate
         (default 44100); MIDI buses; program lists; the size of a new instance's
         component state. --json prints the same as JSON.

render   Runs audio through the plug-in and writes OUT.wav as 32-bit float.
  --rate HZ         sample rate (default: the input's, else 44100); the input is
                    not resampled
  --block N         block size (default 512)
  --channels 1|2    mono or stereo buses (default: the input's channel count,
                    else 2); an input must have this many channels
  --seconds S       length of the built-in signal (default 2)
  --param ID=VALUE  sets a parameter before rendering; may be repeated. ID is the
                    parameter's identifier (e.g. mix) or its VST3 id as info
                    prints it. VALUE is a plain value: the step number of a
                    stepped parameter (filter=2, warp=1), otherwise read through
                    the plug-in's own text mapping (mix=25, hp=500)
  --preset FILE     restores the preset document FILE, wrapped as the plug-in's
                    own state, before rendering
  --state-in FILE   restores the component state bytes in FILE before rendering
  --state-out FILE  writes the component state bytes after rendering

screenshot  Opens the plug-in's editor view in a window of the host's own (X11 on
         Linux, Win32 on Windows; a display is needed), lets it paint and writes
         what the window shows to OUT.png.
  --width W         resizes the view to this width as a host does, through the
  --height H        view's checkSizeConstraint and onSize; a missing one follows
                    the view's aspect ratio (default: the size the view asks for)
  --impose          with --width and --height: gives the view exactly that size
                    through onSize alone, as a host whose window manager resizes
                    the window freely
  --wait MS         how long the view runs before the capture (default 1000)
  --drag X,Y,X2,Y2  drags with the display's pointer from (X, Y) to (X2, Y2), in
                    pixels of the window at its final size, after the resize;
                    --drag X,Y clicks. May be repeated: the drags run in order.
                    On X11 a point beyond the screen's edge first moves the
                    window onto the screen that far
  --param, --preset, --state-in   as for render, before the view opens

Without IN.wav, render feeds the plug-in a built-in signal of --seconds length,
the same on every channel: unit impulses at 0, 0.25 and 0.5 s, a 0.1 s burst of
white noise of peak 0.5 (fixed seed) from 0.75 s, then silence.

Exits with 1 and a one-line message on any failure.
)";

    // These apply only when the option is absent. In render, an input file's own rate replaces
    // defaultSampleRate before --rate is read.
    constexpr double defaultSampleRate = 44100.0;
    constexpr int defaultBlockSize = 512;
    constexpr double defaultSeconds = 2.0;

    /** The command line split into positional arguments and options, each option with its values in order. */
    struct CommandLine
    {
        // The command name is element 0, so "info BUNDLE" gives two positional arguments and
        // "render BUNDLE IN.wav OUT.wav" gives four.
        juce::StringArray positional;
        // A repeated option appends to its list, so "--param mix=25 --param hp=500" gives {
        // "mix=25", "hp=500" }. A flag stores one empty string, only so that has() finds it.
        std::map<juce::String, juce::StringArray> options;

        bool has (const juce::String& name) const { return options.count (name) > 0; }
        // The last occurrence wins for single-valued options: "--rate 48000 --rate 96000" reads
        // 96000. An absent option gives an empty string.
        juce::String last (const juce::String& name) const { return has (name) ? options.at (name).strings.getLast() : juce::String(); }
    };

    // Each of these consumes the next argument as its value. Any other argument starting with "--"
    // must be in flags or parse rejects it.
    const juce::StringArray optionsWithValue { "--rate", "--block", "--seconds", "--channels", "--param", "--preset", "--state-in", "--state-out",
                                                 "--width", "--height", "--wait", "--drag" };
    const juce::StringArray flags { "--json", "--help", "--impose" };

    // Walks the arguments once, left to right, and stops at the first error, so on failure `line`
    // may already hold part of the arguments. The argument after a value-taking option is taken as
    // its value whatever it looks like: "--preset --json" sets the preset to "--json".
    juce::Result parse (const juce::StringArray& args, CommandLine& line)
    {
        for (int i = 0; i < args.size(); ++i)
        {
            const auto& arg = args[i];

            if (optionsWithValue.contains (arg))
            {
                // A value-taking option as the last argument has nothing to consume.
                if (i + 1 >= args.size())
                    return juce::Result::fail (arg + " needs a value");

                // The pre-increment moves past the value, so the value is never read again as an
                // option or a positional argument.
                line.options[arg].add (args[++i]);
            }
            else if (flags.contains (arg))
            {
                // Flags carry no value; the empty entry only makes the key present.
                line.options[arg].add ({});
            }
            else if (arg.startsWith ("--"))
            {
                return juce::Result::fail ("unknown option " + arg);
            }
            else
            {
                line.positional.add (arg);
            }
        }

        return juce::Result::ok();
    }

    /** Reads a numeric option into `value`, which keeps its default when the option is absent. */
    template <typename Number>
    juce::Result readNumber (const CommandLine& line, const juce::String& name, double minimum, double maximum, Number& value)
    {
        // `value` keeps the caller's default, so callers can list every option unconditionally.
        if (! line.has (name))
            return juce::Result::ok();

        const auto number = parsePlainNumber (line.last (name));
        // The same template serves int and double targets. Only integral targets demand a whole
        // number.
        const bool whole = std::is_integral_v<Number>;

        // Rejects text that is not a number, values outside [minimum, maximum], and fractions for
        // integral targets. "--block 512.5" fails, while "--rate 44100.5" is accepted for the
        // double rate.
        if (! number.has_value() || *number < minimum || *number > maximum || (whole && *number != std::floor (*number)))
        {
            const auto range = juce::String (minimum) + " to " + juce::String (maximum);
            return juce::Result::fail (name + " takes " + (whole ? "a whole number" : "a number") + " from " + range + ", not " + line.last (name));
        }

        // The range check above keeps this cast within what the callers' bounds allow for the
        // target type.
        value = (Number) *number;
        return juce::Result::ok();
    }

    //==============================================================================
    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        // The var takes over the reference-counted object. Properties are set in the order given,
        // which is the order JSON and text output show them.
        auto* result = new juce::DynamicObject();

        for (const auto& [name, value] : properties)
            result->setProperty (name, value);

        return juce::var (result);
    }

    // Lists one entry per bus of the given direction, with its channel count and description taken
    // from the bus's current layout.
    juce::var describeBuses (juce::AudioPluginInstance& instance, bool isInput)
    {
        juce::Array<juce::var> buses;

        for (int i = 0; i < instance.getBusCount (isInput); ++i)
        {
            const auto* bus = instance.getBus (isInput, i);
            const auto layout = bus->getCurrentLayout();
            buses.add (object ({ { "name", bus->getName() },
                                 { "channels", layout.size() },
                                 { "layout", layout.getDescription() } }));
        }

        return buses;
    }

    juce::var describeLayouts (PluginHost& host)
    {
        using Set = juce::AudioChannelSet;
        // Four fixed mono/stereo pairings, each reported with whether the host accepts it, so info
        // lists exactly these four layouts.
        const std::pair<Set, Set> candidates[] { { Set::mono(), Set::mono() },
                                                 { Set::stereo(), Set::stereo() },
                                                 { Set::mono(), Set::stereo() },
                                                 { Set::stereo(), Set::mono() } };
        juce::Array<juce::var> layouts;

        for (const auto& [input, output] : candidates)
            layouts.add (object ({ { "input", input.getDescription() },
                                   { "output", output.getDescription() },
                                   { "accepted", host.isLayoutAccepted (input, output) } }));

        return layouts;
    }

    // Copies each class entry of the module's factory into an object, field by field, for
    // printing.
    juce::var describeClasses (const PluginModule& module)
    {
        juce::Array<juce::var> classes;

        for (const auto& info : module.getClasses())
            classes.add (object ({ { "cid", info.cid },
                                   { "category", info.category },
                                   { "name", info.name },
                                   { "vendor", info.vendor },
                                   { "version", info.version },
                                   { "sdkVersion", info.sdkVersion },
                                   { "subCategories", info.subCategories },
                                   { "classFlags", info.classFlags },
                                   { "cardinality", info.cardinality } }));

        return classes;
    }

    juce::var describeParameters (const ControllerInfo& controller)
    {
        juce::Array<juce::var> parameters;

        // Takes every parameter from the controller info read from the module, not from JUCE's
        // hosted instance, so the ids are VST3 parameter ids.
        for (const auto& info : controller.parameters)
            parameters.add (object ({ { "id", info.id },
                                      { "title", info.title },
                                      { "shortTitle", info.shortTitle },
                                      { "units", info.units },
                                      { "stepCount", info.stepCount },
                                      { "flags", info.flags },
                                      { "defaultNormalised", info.defaultNormalised },
                                      { "unitId", info.unitId } }));

        return parameters;
    }

    juce::var describeProgramLists (const ControllerInfo& controller)
    {
        juce::Array<juce::var> lists;

        // Each program list becomes an object whose "programs" entry is a nested array of its
        // program names.
        for (const auto& list : controller.programLists)
        {
            juce::Array<juce::var> names;

            for (const auto& name : list.programs)
                names.add (name);

            lists.add (object ({ { "id", list.id }, { "name", list.name }, { "programs", names } }));
        }

        return lists;
    }

    //==============================================================================
    juce::String scalarText (const juce::var& value)
    {
        // Booleans print as true/false rather than as var's numeric text.
        if (value.isBool())
            return (bool) value ? "true" : "false";

        return value.toString();
    }

    // Flattens a value onto one line, recursing into children. An object gives "name: value" pairs
    // with no braces, and an array gives "[...]". For example, { id: 1, title: Mix } prints as
    // "id: 1, title: Mix".
    juce::String inlineText (const juce::var& value)
    {
        juce::StringArray parts;

        if (auto* dynamicObject = value.getDynamicObject())
        {
            for (const auto& property : dynamicObject->getProperties())
                parts.add (property.name.toString() + ": " + inlineText (property.value));

            return parts.joinIntoString (", ");
        }

        if (auto* array = value.getArray())
        {
            for (const auto& element : *array)
                parts.add (inlineText (element));

            return "[" + parts.joinIntoString (", ") + "]";
        }

        return scalarText (value);
    }

    /** The readable form of `info`: nested objects indented, lists of objects one item per line. */
    void writeText (const juce::var& tree, juce::OutputStream& out, const juce::String& indent)
    {
        // The tree must be an object, because its DynamicObject is used without a null check.
        // describePlugin's result always is one.
        for (const auto& property : tree.getDynamicObject()->getProperties())
        {
            const auto& value = property.value;
            out << indent << property.name.toString() << ":";

            // A nested object opens an indented block two spaces deeper, as "factory:" does with
            // vendor, url and the rest beneath it.
            if (value.getDynamicObject() != nullptr)
            {
                out << "\n";
                writeText (value, out, indent + "  ");
            }
            else if (value.isArray() && value.size() > 0 && value[0].getDynamicObject() != nullptr)
            {
                out << "\n";

                for (const auto& element : *value.getArray())
                    out << indent << "  - " << inlineText (element) << "\n";
            }
            else
            {
                // An empty string leaves "name:" with no trailing space. An empty array still
                // prints as "[]".
                const auto text = inlineText (value);
                out << (text.isEmpty() ? text : " " + text) << "\n";
            }
        }
    }

    //==============================================================================
    juce::Result readFile (const juce::File& file, juce::MemoryBlock& data)
    {
        // A missing path and a failed read give the same message.
        return file.existsAsFile() && file.loadFileAsData (data) ? juce::Result::ok()
                                                                 : juce::Result::fail ("cannot read " + file.getFullPathName());
    }

    juce::Result readAudio (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate)
    {
        juce::AudioFormatManager formats;
        // Registers the basic formats, so any format JUCE's basic set reads is accepted as input,
        // not just WAV.
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (file.existsAsFile() ? formats.createReaderFor (file) : nullptr);

        // AudioBuffer sizes are int, so longer files are refused rather than truncated by the cast
        // below.
        if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max())
            return juce::Result::fail ("cannot read " + file.getFullPathName() + " as audio");

        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);

        if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, true))
            return juce::Result::fail ("cannot read the samples of " + file.getFullPathName());

        // `sampleRate` changes only on success, so on failure the caller's default is untouched.
        sampleRate = reader->sampleRate;
        return juce::Result::ok();
    }

    /** The file opened for writing and emptied; nullptr if that fails. */
    std::unique_ptr<juce::FileOutputStream> createEmpty (const juce::File& file)
    {
        // A FileOutputStream opened on an existing file writes at its end. Rewinding and
        // truncating make the file hold only the new bytes.
        auto stream = std::make_unique<juce::FileOutputStream> (file);

        if (! stream->openedOk() || ! stream->setPosition (0) || stream->truncate().failed())
            return {};

        return stream;
    }

    juce::Result writeFile (const juce::File& file, const juce::MemoryBlock& data)
    {
        auto stream = createEmpty (file);
        return stream != nullptr && stream->write (data.getData(), data.getSize()) ? juce::Result::ok()
                                                                                   : juce::Result::fail ("cannot write " + file.getFullPathName());
    }

    juce::Result writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        const auto failure = juce::Result::fail ("cannot write " + file.getFullPathName());
        auto stream = createEmpty (file);

        if (stream == nullptr)
            return failure;

        // With a bit depth of 32, the WAV writer stores float samples, matching the usage text.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));

        if (writer == nullptr)
            return failure;

        // Released only after the writer exists. If createWriterFor fails, the unique_ptr still
        // closes the stream on return.
        stream.release(); // the writer owns it now

        // The writer's destructor, at scope exit, finishes the WAV header after the samples are
        // written.
        return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) ? juce::Result::ok() : failure;
    }

    /** Restores what --preset or --state-in give, then applies the --param values over it. */
    juce::Result applySettings (PluginHost& host, const CommandLine& line)
    {
        // Both options would replace the whole component state, so only one is allowed.
        if (line.has ("--preset") && line.has ("--state-in"))
            return juce::Result::fail ("--preset and --state-in both set the state: give one of them");

        if (line.has ("--preset"))
        {
            // A relative path resolves against the working directory, and an absolute one is used
            // as given.
            const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (line.last ("--preset")));
            const auto preset = file.existsAsFile() ? juce::parseXML (file) : nullptr;

            if (preset == nullptr)
                return juce::Result::fail ("cannot read " + file.getFullPathName() + " as an XML document");

            // The XML document is wrapped in the plug-in's own state format before it is restored.
            host.setComponentState (PluginHost::stateFromPreset (*preset));
        }

        if (line.has ("--state-in"))
        {
            juce::MemoryBlock state;
            const auto read = readFile (juce::File::getCurrentWorkingDirectory().getChildFile (line.last ("--state-in")), state);

            if (read.failed())
                return read;

            host.setComponentState (state);
        }

        // Parameters are applied after any restored state so that they override it. They are
        // applied in command-line order, and the first one that fails stops the rest; earlier ones
        // stay applied.
        if (line.has ("--param"))
        {
            for (const auto& setting : line.options.at ("--param"))
            {
                if (! setting.containsChar ('='))
                    return juce::Result::fail ("--param takes ID=VALUE, not " + setting);

                // Splits at the first '=' only, so "x=a=b" gives the value "a=b". The id is
                // trimmed but the value is passed untrimmed.
                const auto problem = host.setPlainValue (setting.upToFirstOccurrenceOf ("=", false, false).trim(),
                                                         setting.fromFirstOccurrenceOf ("=", false, false));

                if (problem.isNotEmpty())
                    return juce::Result::fail (problem);
            }
        }

        return juce::Result::ok();
    }

    //==============================================================================
    juce::Result runInfo (const CommandLine& line, juce::OutputStream& out)
    {
        // Element 0 is "info" itself, so exactly one BUNDLE is allowed.
        if (line.positional.size() != 2)
            return juce::Result::fail ("info takes one BUNDLE");

        double sampleRate = defaultSampleRate;
        int blockSize = defaultBlockSize;

        // The initializer list evaluates both reads before the loop, and the first failure in list
        // order is the one returned.
        for (auto result : { readNumber (line, "--rate", 1000.0, 768000.0, sampleRate),
                             readNumber (line, "--block", 1.0, 65536.0, blockSize) })
            if (result.failed())
                return result;

        juce::var description;
        const auto described = describePlugin (juce::File::getCurrentWorkingDirectory().getChildFile (line.positional[1]),
                                               sampleRate,
                                               blockSize,
                                               description);

        if (described.failed())
            return described;

        // --json prints the same tree that the text form writes.
        if (line.has ("--json"))
            out << juce::JSON::toString (description) << "\n";
        else
            writeText (description, out, {});

        return juce::Result::ok();
    }

    juce::Result runRender (const CommandLine& line, juce::OutputStream& out)
    {
        if (line.positional.size() != 3 && line.positional.size() != 4)
            return juce::Result::fail ("render takes BUNDLE [IN.wav] OUT.wav");

        const auto cwd = juce::File::getCurrentWorkingDirectory();
        // Four positional arguments mean IN.wav is present, which moves OUT.wav from index 2 to 3.
        const auto hasInput = line.positional.size() == 4;
        const auto outputFile = cwd.getChildFile (line.positional[hasInput ? 3 : 2]);

        juce::AudioBuffer<float> audio;
        // With an input, readAudio replaces this with the file's rate, and --rate below may
        // replace that again. The audio is never resampled, only labelled and processed at the new
        // rate.
        double sampleRate = defaultSampleRate;
        int numChannels = 2;

        if (hasInput)
        {
            const auto read = readAudio (cwd.getChildFile (line.positional[2]), audio, sampleRate);

            if (read.failed())
                return read;

            numChannels = audio.getNumChannels();
        }

        int blockSize = defaultBlockSize;
        double seconds = defaultSeconds;
        // The file's channel count is saved before --channels can change numChannels, so the two
        // can be compared.
        const auto inputChannels = numChannels;

        for (auto result : { readNumber (line, "--rate", 1000.0, 768000.0, sampleRate),
                             readNumber (line, "--block", 1.0, 65536.0, blockSize),
                             readNumber (line, "--channels", 1.0, 2.0, numChannels),
                             readNumber (line, "--seconds", 0.001, 600.0, seconds) })
            if (result.failed())
                return result;

        // For example, a stereo file with "--channels 1" fails here instead of being mixed down.
        if (hasInput && inputChannels != numChannels)
            return juce::Result::fail (line.positional[2] + " has " + juce::String (inputChannels) + " channels, not " + juce::String (numChannels));

        // --seconds only affects the built-in signal and is ignored when an input is given.
        if (! hasInput)
            audio = makeTestSignal (numChannels, sampleRate, seconds);

        juce::String error;
        auto host = PluginHost::load (cwd.getChildFile (line.positional[1]), error);

        if (host == nullptr)
            return juce::Result::fail (error);

        // The bus layout is set before any state or parameter is applied.
        if (! host->setChannels (numChannels))
            return juce::Result::fail ("the plug-in refuses " + juce::String (numChannels) + "-channel buses");

        const auto settings = applySettings (*host, line);

        if (settings.failed())
            return settings;

        // Processing runs in place, so afterwards `audio` holds the plug-in's output, which is
        // what gets written.
        host->prepare (sampleRate, blockSize);
        host->process (audio);

        // The state is saved after rendering, so it reflects any change processing made, and
        // before release.
        if (line.has ("--state-out"))
        {
            const auto stored = writeFile (cwd.getChildFile (line.last ("--state-out")), host->getComponentState());

            if (stored.failed())
                return stored;
        }

        host->release();

        const auto written = writeWav (outputFile, audio, sampleRate);

        // The summary line is printed only when the WAV was written.
        if (written.wasOk())
            out << "rendered " << audio.getNumSamples() << " samples, " << numChannels << " channels at "
                << sampleRate << " Hz to " << outputFile.getFullPathName() << "\n";

        return written;
    }

    juce::Result runScreenshot (const CommandLine& line, juce::OutputStream& out)
    {
        if (line.positional.size() != 3)
            return juce::Result::fail ("screenshot takes BUNDLE OUT.png");

        // Zero means "not given", since --width and --height only accept values from 1. The wait
        // defaults to 1000 ms.
        int width = 0, height = 0, wait = 1000;

        for (auto result : { readNumber (line, "--width", 1.0, 16384.0, width),
                             readNumber (line, "--height", 1.0, 16384.0, height),
                             readNumber (line, "--wait", 0.0, 600000.0, wait) })
            if (result.failed())
                return result;

        // --impose bypasses the view's size negotiation, so no dimension can be derived from its
        // aspect ratio.
        if (line.has ("--impose") && (width == 0 || height == 0))
            return juce::Result::fail ("--impose needs both --width and --height");

        std::vector<std::pair<juce::Point<int>, juce::Point<int>>> drags;

        if (line.has ("--drag"))
        {
            for (const auto& drag : line.options.at ("--drag"))
            {
                const auto failure = juce::Result::fail ("--drag takes X,Y or X,Y,X2,Y2 in whole pixels, not " + drag);
                juce::Array<int> points;

                // Tokens are split on commas and each token is trimmed, so "10, 20" is accepted.
                for (const auto& token : juce::StringArray::fromTokens (drag, ",", {}))
                {
                    const auto number = parsePlainNumber (token.trim());

                    // Fractions are refused. Negative coordinates pass this check and go on to the
                    // drag.
                    if (! number.has_value() || *number != std::floor (*number))
                        return failure;

                    points.add ((int) *number);
                }

                // "1,2,3" fails here. With two numbers, from and to are the same point, so "--drag
                // 712,60" is a click.
                if (points.size() != 2 && points.size() != 4)
                    return failure;

                const juce::Point<int> from (points[0], points[1]);
                drags.emplace_back (from, points.size() == 4 ? juce::Point<int> (points[2], points[3]) : from);
            }
        }

        const auto cwd = juce::File::getCurrentWorkingDirectory();
        const auto bundle = cwd.getChildFile (line.positional[1]);
        const auto outputFile = cwd.getChildFile (line.positional[2]);
        juce::String error;
        // The view's instance is loaded before any settings, so they can be handed to it before
        // the view opens.
        auto view = ViewHost::load (bundle, error);

        if (view == nullptr)
            return juce::Result::fail (error);

        // The state comes through JUCE's hosting, which has the plain-value mapping; the view's
        // instance then restores it as a host restores a project.
        if (line.has ("--preset") || line.has ("--state-in") || line.has ("--param"))
        {
            // This is a separate PluginHost instance, used only to turn the options into component
            // state. Only its state bytes reach the view's instance.
            auto host = PluginHost::load (bundle, error);

            if (host == nullptr)
                return juce::Result::fail (error);

            const auto settings = applySettings (*host, line);

            if (settings.failed())
                return settings;

            view->setComponentState (host->getComponentState());
        }

        // The state is restored before opening, so the editor opens already showing it.
        if (! view->openView (error))
            return juce::Result::fail (error);

        if (width > 0 || height > 0)
        {
            // Once open, the window has the size the view asked for, which is used to derive a
            // missing dimension.
            const auto current = view->getWindow().getSize();

            // For example, a view opening at 960 x 600 with "--height 900" gets width round(900 *
            // 960 / 600) = 1440. The jmax guards against a zero-sized window.
            if (width == 0)
                width = (int) std::lround ((double) height * current.getWidth() / juce::jmax (1, current.getHeight()));

            if (height == 0)
                height = (int) std::lround ((double) width * current.getHeight() / juce::jmax (1, current.getWidth()));

            // --impose sets the exact size. Otherwise resizeView negotiates through the view, and
            // an empty result means it refused.
            if (line.has ("--impose"))
                view->imposeSize (width, height);
            else if (view->resizeView (width, height).isEmpty())
                return juce::Result::fail ("the view refuses every size near " + juce::String (width) + " x " + juce::String (height));
        }

        // The extra wait before the drags is needed only when there are drags, so the editor has
        // laid out and painted before the pointer acts on it.
        if (! drags.empty())
            view->runFor (wait);

        // Drags run in command-line order, in pixels of the window at its final size.
        for (const auto& [from, to] : drags)
            view->drag (from, to);

        // The view is closed only after the capture; the PNG is written from the captured image
        // afterwards.
        view->runFor (wait);
        const auto image = view->getWindow().capture();
        view->closeView();

        if (! image.isValid())
            return juce::Result::fail ("cannot read the window's pixels");

        auto stream = createEmpty (outputFile);

        // createEmpty truncates an existing OUT.png, so a failed write cannot leave old bytes
        // behind unnoticed.
        if (stream == nullptr || ! juce::PNGImageFormat().writeImageToStream (image, *stream))
            return juce::Result::fail ("cannot write " + outputFile.getFullPathName());

        out << "wrote the editor at " << image.getWidth() << " x " << image.getHeight() << " to " << outputFile.getFullPathName() << "\n";
        return juce::Result::ok();
    }
} // namespace

//==============================================================================
juce::Result describePlugin (const juce::File& bundle, double sampleRate, int blockSize, juce::var& description)
{
    // The module is opened on its own to read the controller's parameters and program lists and
    // the factory's classes. A PluginHost instance supplies the buses, state, latency and tail.
    juce::String error;
    ControllerInfo controller;
    const auto module = PluginModule::open (bundle, error);

    if (module == nullptr || ! module->readController (controller, error))
        return juce::Result::fail (error);

    const auto host = PluginHost::load (bundle, error);

    if (host == nullptr)
        return juce::Result::fail (error);

    auto& instance = host->getInstance();
    const auto factory = module->getFactoryInfo();
    const auto factoryInfo = object ({ { "vendor", factory.vendor }, { "url", factory.url }, { "email", factory.email }, { "flags", factory.flags } });
    const auto buses = object ({ { "inputs", describeBuses (instance, true) }, { "outputs", describeBuses (instance, false) } });
    const auto eventBuses = object ({ { "inputs", host->getEventBusCount (true) }, { "outputs", host->getEventBusCount (false) } });
    const auto layouts = describeLayouts (*host);
    // This is the size of a fresh instance's state, read before prepare and with no settings
    // applied.
    const auto stateSize = (juce::int64) host->getComponentState().getSize();

    // Latency and tail are read only after preparing at the requested rate and block size. The
    // instance is released again right after.
    host->prepare (sampleRate, blockSize);
    const auto latency = instance.getLatencySamples();
    const auto tail = host->getTailSamples();
    host->release();

    // The key order here is the order both the JSON and the text output print.
    description = object ({ { "bundle", bundle.getFullPathName() },
                            { "factory", factoryInfo },
                            { "classes", describeClasses (*module) },
                            { "parameters", describeParameters (controller) },
                            { "buses", buses },
                            { "layouts", layouts },
                            { "eventBuses", eventBuses },
                            { "sampleRate", sampleRate },
                            { "latencySamples", latency },
                            { "tailSamples", tail },
                            { "programLists", describeProgramLists (controller) },
                            { "stateSize", stateSize } });
    return juce::Result::ok();
}

juce::AudioBuffer<float> makeTestSignal (int numChannels, double sampleRate, double seconds)
{
    // The length is rounded: 2 s at 44100 Hz gives 88200 samples.
    juce::AudioBuffer<float> signal (numChannels, (int) std::lround (seconds * sampleRate));
    signal.clear();

    // For example, 0.25 s at 44100 Hz maps to sample 11025.
    const auto sampleAt = [sampleRate] (double time)
    {
        return (int) std::lround (time * sampleRate);
    };
    const auto set = [&signal] (int index, float value)
    {
        // Indices past the end are skipped. With "--seconds 0.3", the 0.5 s impulse and the noise
        // burst are dropped.
        if (index < signal.getNumSamples())
            for (int channel = 0; channel < signal.getNumChannels(); ++channel)
                signal.setSample (channel, index, value);
    };

    for (auto time : { 0.0, 0.25, 0.5 })
        set (sampleAt (time), 1.0f);

    // A fixed seed keeps renders comparable from run to run.
    juce::Random random (1);

    // At 44100 Hz this covers samples 33075 to 37484, which is 4410 samples of uniform noise in
    // [-0.5, 0.5). Each sample draws one random number and writes it to every channel, so the
    // channels are identical.
    for (int index = sampleAt (0.75); index < sampleAt (0.85); ++index)
        set (index, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    return signal;
}

int runHostCommand (const juce::StringArray& args, juce::OutputStream& out, juce::OutputStream& err)
{
    CommandLine line;
    auto result = parse (args, line);

    if (result.wasOk())
    {
        // StringArray's index operator gives an empty string when there is no positional argument,
        // which leads to the "no command given" message below.
        const auto command = line.positional[0];

        // --help wins over any command: "render --help" prints the usage. An unknown option has
        // already failed in parse, even when --help is also given.
        if (line.has ("--help") || command == "help")
            out << usage;
        else if (command == "info")
            result = runInfo (line, out);
        else if (command == "render")
            result = runRender (line, out);
        else if (command == "screenshot")
            result = runScreenshot (line, out);
        else
            result = juce::Result::fail (command.isEmpty() ? "no command given (try --help)" : "unknown command " + command + " (try --help)");
    }

    if (result.wasOk())
        return 0;

    // Every failure path ends here with exactly one line on err.
    err << "TarnwickHost: " << result.getErrorMessage() << "\n";
    return 1;
}
