/*
 * Parses velisto-render's command line into a RenderOptions, and supplies the program's help and
 * version text. parseRenderOptions walks the arguments once, left to right. A flag that takes a
 * value consumes the next argument through a shared lambda, and each value is checked before it is
 * stored. The first bad argument stops parsing and leaves a one-line message in `error`. The two
 * helpers in the anonymous namespace decide what passes as a whole number or a number, and the
 * parser only records what it reads.
 */
#include "tools/render/RenderOptions.h"

namespace
{
// Accepts digits after any number of leading minus signs, such as "12", "-12" or "--12", with no
// spaces allowed. The second isNotEmpty turns away "-" alone, which trimming leaves empty and
// which containsOnly would otherwise pass.
bool isWholeNumber (const juce::String& text)
{
    return text.isNotEmpty() && text.trimCharactersAtStart ("-").containsOnly ("0123456789")
           && text.trimCharactersAtStart ("-").isNotEmpty();
}

bool isNumber (const juce::String& text)
{
    // Surrounding spaces are allowed here, unlike in isWholeNumber.
    const auto t = text.trim();
    if (t.isEmpty() || ! t.containsOnly ("0123456789.-+eE"))
        return false;
    // getDoubleValue yields 0.0 both for a real zero and for text it cannot read. So a zero result
    // is only accepted when the text holds nothing but 0, '.', '-' and '+'. For example, "0.0"
    // passes, "1e3" passes as 1000, and "e5" is turned away.
    return t.getDoubleValue() != 0.0 || t.containsOnly ("0.-+");
}
}

juce::String renderUsage()
{
    // The defaults and ranges written here repeat the initialisers in RenderOptions and the checks
    // in parseRenderOptions (output path, tempo 100 up to 999, block 512 within 1 to 8192, demo
    // rate 44100 within 8000 to 384000), so changing one means changing the other.
    return "Usage: velisto-render [INPUT] [options]\n"
           "\n"
           "Renders INPUT (WAV, AIFF, FLAC or Ogg Vorbis; mono or stereo) through the\n"
           "Velisto.vst3 plug-in, loaded the way a DAW loads it, and writes a 32-bit float\n"
           "WAV file. Without INPUT it renders a built-in sung demo phrase.\n"
           "\n"
           "  -o, --output FILE        output WAV file (default out/output.wav)\n"
           "  --tempo BPM              tempo reported by the host's play head (default 100)\n"
           "  --tempo-change SECONDS:BPM\n"
           "                           the play head's tempo changes to BPM from the first block\n"
           "                           that starts SECONDS or more into the render\n"
           "  --block N                block size in samples, 1 ... 8192 (default 512)\n"
           "  --set ID=VALUE           set a parameter by its ID to a plain value; choices\n"
           "                           take their index or their text (--set Root=Eb)\n"
           "  --load-state FILE        restore a state saved with --save-state before rendering\n"
           "  --save-state FILE        save the plug-in's state after the settings are applied\n"
           "  --preset NAME|FILE       start from a factory preset (by name, see --list-presets)\n"
           "                           or a .vstpreset file; --set changes it further\n"
           "  --save-preset FILE       save the settings as a VST3 preset file (.vstpreset)\n"
           "  --list-presets           list the factory presets by category and exit\n"
           "  --write-factory-presets DIR\n"
           "                           write the factory presets as .vstpreset files into DIR, a\n"
           "                           folder per category (as the packages install them), and exit\n"
           "  --plot FILE.png          draw the input, its pitch, the notes the voices played over\n"
           "                           their sound, and the step grid\n"
           "  --pitches FILE           write the input's pitch as the plug-in hears it, one line\n"
           "                           per 1024-sample window: seconds, hertz, note (0 and - for none)\n"
           "  --notes FILE             write the notes the voices played, one line each: start and\n"
           "                           end (its release) in seconds, voice 1-5, MIDI note, note name\n"
           "  --midi FILE.mid          write the notes the voices played as a MIDI file (type 1, a\n"
           "                           track per voice on MIDI channels 1-5, with the render's tempo map)\n"
           "  --seed N                 the seed of the sequencer's random draws (Chaos, the random\n"
           "                           rudiment): the same seed and settings give the same notes\n"
           "                           (default: a new seed every run)\n"
           "  --demo-input FILE        also write the demo phrase (when no INPUT is given)\n"
           "  --demo-rate HZ           sample rate of the demo phrase (default 44100)\n"
           "  --bundle PATH            the Velisto.vst3 to load (default: the one beside this\n"
           "                           program, else ../lib/vst3/Velisto.vst3 from its folder\n"
           "                           (/usr/lib/vst3 for /usr/bin), else the one its build made)\n"
           "  -q, --quiet              no progress bar and no summary\n"
           "  -h, --help               this text\n"
           "  --version                the version of velisto-render and the plug-in it was built with\n";
}

juce::String renderVersion()
{
    // Appends the VELISTO_VERSION macro to the program's name, ending in a newline.
    return juce::String ("velisto-render ") + VELISTO_VERSION + "\n";
}

std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error)
{
    RenderOptions options;
    // Returns the argument after the flag and steps i onto it, so that the loop's ++i moves past
    // both. At the end of args it sets error instead, so args {"--tempo"} gives "--tempo needs a
    // value".
    auto valueOf = [&] (int& i, const juce::String& flag) -> std::optional<juce::String> {
        if (i + 1 >= args.size())
        {
            error = flag + " needs a value";
            return std::nullopt;
        }
        // The next argument is taken even if it looks like a flag, so "-o --quiet" writes to a
        // file named "--quiet".
        return args[++i];
    };

    // Flags may come in any order and may repeat. A repeated flag overwrites the earlier value,
    // except --set, which keeps one value per ID.
    for (int i = 0; i < args.size(); ++i)
    {
        const auto arg = args[i];
        if (arg == "-h" || arg == "--help")
        {
            // Help, version, quiet and list-presets only set a flag and parsing goes on, so a bad
            // argument after -h still makes the whole parse fail.
            options.showHelp = true;
        }
        else if (arg == "--version")
        {
            options.showVersion = true;
        }
        else if (arg == "-q" || arg == "--quiet")
        {
            options.quiet = true;
        }
        else if (arg == "--list-presets")
        {
            options.listPresets = true;
        }
        else if (arg == "-o" || arg == "--output" || arg == "--plot" || arg == "--load-state" || arg == "--save-state"
                 || arg == "--bundle" || arg == "--demo-input" || arg == "--pitches" || arg == "--notes"
                 || arg == "--midi" || arg == "--preset" || arg == "--save-preset"
                 || arg == "--write-factory-presets")
        {
            const auto value = valueOf (i, arg);
            if (! value)
                return std::nullopt;
            // The final else can only be --demo-input, the one flag of the list above not matched
            // before it.
            if (arg == "-o" || arg == "--output") options.outputPath = *value;
            else if (arg == "--plot") options.plotPath = *value;
            else if (arg == "--pitches") options.pitchesPath = *value;
            else if (arg == "--notes") options.notesPath = *value;
            else if (arg == "--midi") options.midiPath = *value;
            else if (arg == "--load-state") options.loadStatePath = *value;
            else if (arg == "--preset") options.preset = *value;
            else if (arg == "--save-preset") options.savePresetPath = *value;
            else if (arg == "--write-factory-presets") options.factoryPresetFolder = *value;
            else if (arg == "--save-state") options.saveStatePath = *value;
            else if (arg == "--bundle") options.bundlePath = *value;
            else options.demoInputPath = *value;
        }
        else if (arg == "--tempo-change")
        {
            const auto value = valueOf (i, arg);
            if (! value)
                return std::nullopt;
            // Splits at the first colon, so "2.5:120" gives a change to 120 bpm from 2.5 seconds
            // on. A second --tempo-change replaces the first, since only one change is kept.
            const auto seconds = value->upToFirstOccurrenceOf (":", false, false).trim();
            const auto bpm = value->fromFirstOccurrenceOf (":", false, false).trim();
            // Without a colon, upToFirstOccurrenceOf returns the whole text and the bpm part comes
            // out empty. The contains test makes such text fail with the message below.
            if (! value->contains (":") || ! isNumber (seconds) || ! isNumber (bpm) || seconds.getDoubleValue() < 0.0
                || bpm.getDoubleValue() <= 0.0 || bpm.getDoubleValue() > 999.0)
            {
                error = "--tempo-change takes SECONDS:BPM (seconds from 0, a tempo above 0 and at most 999), not \""
                    + *value + "\"";
                return std::nullopt;
            }
            options.tempoChange = std::make_pair (seconds.getDoubleValue(), bpm.getDoubleValue());
        }
        else if (arg == "--seed")
        {
            const auto value = valueOf (i, arg);
            if (! value)
                return std::nullopt;
            // The trimmed text may hold only digits and minus signs, and it must not be empty
            // after trimming.
            if (! value->trim().containsOnly ("-0123456789") || value->trim().isEmpty())
            {
                error = "--seed takes a whole number, not \"" + *value + "\"";
                return std::nullopt;
            }
            options.seed = value->trim().getLargeIntValue();
        }
        else if (arg == "--tempo" || arg == "--demo-rate")
        {
            const auto value = valueOf (i, arg);
            if (! value)
                return std::nullopt;
            if (! isNumber (*value))
            {
                error = arg + " takes a number, not \"" + *value + "\"";
                return std::nullopt;
            }
            const double number = value->getDoubleValue();
            if (arg == "--tempo")
            {
                // The same range as the bpm of --tempo-change: above 0 and at most 999.
                if (number <= 0.0 || number > 999.0)
                {
                    error = "--tempo " + *value + " is out of range (above 0, at most 999)";
                    return std::nullopt;
                }
                options.tempo = number;
            }
            else
            {
                // Both bounds are inclusive, and a fractional rate such as 44100.5 passes, since
                // only isNumber is required.
                if (number < 8000.0 || number > 384000.0)
                {
                    error = "--demo-rate " + *value + " is out of range (8000 ... 384000)";
                    return std::nullopt;
                }
                options.demoSampleRate = number;
            }
        }
        else if (arg == "--block")
        {
            const auto value = valueOf (i, arg);
            if (! value)
                return std::nullopt;
            // "512" passes, while "0", "8193" and "1.5" are turned away, the last by the
            // whole-number test.
            if (! isWholeNumber (*value) || value->getIntValue() < 1 || value->getIntValue() > 8192)
            {
                error = "--block takes a whole number from 1 to 8192, not \"" + *value + "\"";
                return std::nullopt;
            }
            options.blockSize = value->getIntValue();
        }
        else if (arg == "--set")
        {
            const auto value = valueOf (i, arg);
            if (! value)
                return std::nullopt;
            // Splits at the first '=', so the value may itself contain '=': "Name=a=b" sets Name
            // to "a=b".
            const auto id = value->upToFirstOccurrenceOf ("=", false, false).trim();
            const auto setting = value->fromFirstOccurrenceOf ("=", false, false).trim();
            if (! value->containsChar ('=') || id.isEmpty() || setting.isEmpty())
            {
                error = "--set takes ID=VALUE, not \"" + *value + "\"";
                return std::nullopt;
            }
            // parameterOrder keeps each ID at its first appearance, and parameterSettings keeps
            // its latest value. For example, --set A=1 --set B=2 --set A=3 applies A=3 and then
            // B=2.
            if (! options.parameterOrder.contains (id))
                options.parameterOrder.add (id);
            options.parameterSettings.set (id, setting);
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
        {
            error = "unknown option " + arg;
            return std::nullopt;
        }
        else if (options.inputPath.isEmpty())
        {
            options.inputPath = arg;
        }
        else
        {
            error = "more than one input file given (\"" + options.inputPath + "\" and \"" + arg + "\")";
            return std::nullopt;
        }
    }
    // With no arguments at all this returns the defaults, which render the demo phrase to
    // out/output.wav.
    return options;
}
