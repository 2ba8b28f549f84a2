// velisto-render: renders audio through Velisto.vst3, hosted the way a DAW hosts it.
#include "processor/AnswerMidiFile.h"
#include "tools/host/PluginHost.h"
#include "tools/host/Signals.h"
#include "tools/render/AudioFiles.h"
#include "tools/render/BundleSearch.h"
#include "tools/render/ParameterSettings.h"
#include "tools/render/PitchTable.h"
#include "tools/render/PlayedNotesReader.h"
#include "tools/render/Plot.h"
#include "tools/render/RenderAnalysis.h"
#include "tools/render/RenderOptions.h"

#include <iostream>

#if JUCE_WINDOWS
 #include <io.h>
 #include <stdio.h>
static bool standardErrorIsTerminal() { return _isatty (_fileno (stderr)) != 0; }
#else
 #include <unistd.h>
static bool standardErrorIsTerminal() { return isatty (2) != 0; }
#endif

namespace
{
enum ExitCode
{
    ok = 0,
    badArguments = 2,
    unusableInput = 3,
    cannotWrite = 4,
    pluginFailed = 5
};

int fail (const juce::String& message, int code)
{
    std::cerr << "velisto-render: " << message << std::endl;
    return code;
}

class ProgressBar
{
public:
    explicit ProgressBar (bool enabled) : shown (enabled) {}
    void update (double fraction)
    {
        if (! shown)
            return;
        const int filled = (int) (fraction * 40.0);
        if (filled == last)
            return;
        last = filled;
        std::cerr << "\rrendering [" << std::string ((size_t) filled, '#') << std::string ((size_t) (40 - filled), ' ')
                  << "] " << (int) (fraction * 100.0) << "%" << std::flush;
    }
    void finish()
    {
        if (shown)
            std::cerr << "\r" << std::string (60, ' ') << "\r" << std::flush;
    }

private:
    bool shown;
    int last = -1;
};

bool readStateFile (const juce::String& path, juce::MemoryBlock& blob, juce::String& error)
{
    const juce::File file (path);
    if (! file.existsAsFile() || ! file.loadFileAsData (blob))
    {
        error = "cannot read state file \"" + path + "\"";
        return false;
    }
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    if (xml == nullptr || ! xml->hasTagName ("Parameters"))
    {
        error = "\"" + path + "\" is not a Velisto state file";
        return false;
    }
    return true;
}

RenderAnalysis::Settings settingsFromState (const juce::MemoryBlock& blob)
{
    RenderAnalysis::Settings s;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    if (xml == nullptr)
        return s;
    auto value = [&] (const char* id, double fallback) {
        auto* e = xml->getChildByAttribute ("id", id);
        return e != nullptr ? e->getDoubleAttribute ("value", fallback) : fallback;
    };
    s.pregain = (float) value ("Pregain", 0);
    s.volume = (float) value ("Volume", 0);
    s.mix = (float) value ("Mix", 0.5);
    s.tempo = (float) value ("Tempo", 100);
    s.timeSignatureTop = (int) value ("TimeSignatureTop", 4);
    s.timeSignatureBottom = (int) value ("TimeSignatureBottom", 4);
    s.feel = (int) value ("Feel", 1);
    return s;
}

juce::String describeSpans (const RenderAnalysis& analysis)
{
    if (analysis.melodySpans.empty())
        return "the generated voices did not sound";
    juce::StringArray parts;
    for (const auto& [from, to] : analysis.melodySpans)
        parts.add (juce::String (from, 1) + "-" + juce::String (to, 1) + " s");
    return "the generated voices sounded at " + parts.joinIntoString (", ");
}
}

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto parsed = parseRenderOptions (args, error);
    if (! parsed)
        return fail (error + " (see --help)", badArguments);
    const auto& options = *parsed;
    if (options.showHelp)
    {
        // The controls come from the plug-in's own parameter table.
        juce::ScopedJuceInitialiser_GUI juceRuntime;
        std::cout << renderUsage() << "\nControls, for --set ID=VALUE (in the order hosts list them):\n"
                  << ParameterSettings().describeControls();
        return ok;
    }
    if (options.showVersion)
    {
        std::cout << renderVersion();
        return ok;
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    ParameterSettings parameterSettings;

    // Check every setting before anything is loaded or written.
    for (const auto& id : options.parameterOrder)
    {
        float normalised = 0.0f;
        if (! parameterSettings.resolve (id, options.parameterSettings[id], normalised, error))
            return fail (error, badArguments);
    }

    juce::MemoryBlock loadedState;
    if (options.loadStatePath.isNotEmpty() && ! readStateFile (options.loadStatePath, loadedState, error))
        return fail (error, unusableInput);

    juce::AudioBuffer<float> input;
    double sampleRate = options.demoSampleRate;
    juce::String inputName = "the built-in demo phrase";
    if (options.inputPath.isNotEmpty())
    {
        if (! AudioFiles::read (juce::File::getCurrentWorkingDirectory().getChildFile (options.inputPath), input, sampleRate, error))
            return fail (error, unusableInput);
        inputName = juce::File (options.inputPath).getFileName();
    }
    else
    {
        input = Signals::demoPhrase (sampleRate, 1);
        if (options.demoInputPath.isNotEmpty()
            && ! AudioFiles::writeWav (juce::File::getCurrentWorkingDirectory().getChildFile (options.demoInputPath), input, sampleRate, error))
            return fail (error, cannotWrite);
    }

    auto bundle = options.bundlePath;
    if (bundle.isEmpty())
    {
        const auto programFolder = BundleSearch::runningProgramFolder();
        bundle = BundleSearch::find (programFolder, PluginHost::builtBundlePath());
        if (bundle.isEmpty())
            return fail ("cannot load the plug-in: no Velisto.vst3 at "
                             + BundleSearch::candidates (programFolder, PluginHost::builtBundlePath()).joinIntoString (", ")
                             + "; name one with --bundle",
                         pluginFailed);
    }
    auto plugin = PluginHost::load (bundle, sampleRate, options.blockSize, error);
    if (plugin == nullptr)
        return fail ("cannot load the plug-in: " + error, pluginFailed);

    const int channels = input.getNumChannels();
    if (! plugin->setBusesLayout (PluginHost::layoutFor (channels)))
        return fail ("the plug-in refused a " + juce::String (channels) + "-channel layout", pluginFailed);

    if (options.seed && ! PluginHost::setSequencerSeed (*plugin, *options.seed))
        return fail ("the plug-in takes no sequencer seed", pluginFailed);
    if (! loadedState.isEmpty())
        PluginHost::restorePluginState (*plugin, loadedState);
    if (! parameterSettings.apply (*plugin, options.parameterOrder, options.parameterSettings, error))
        return fail (error, badArguments);

    if (options.saveStatePath.isNotEmpty())
    {
        juce::MemoryBlock blob;
        if (! PluginHost::extractPluginState (*plugin, blob))
            return fail ("the plug-in gave no state to save", pluginFailed);
        if (! AudioFiles::writeBytes (juce::File::getCurrentWorkingDirectory().getChildFile (options.saveStatePath),
                                      blob.getData(), blob.getSize(), error))
            return fail (error, cannotWrite);
    }

    PluginHost::FixedTempoPlayHead playHead;
    playHead.bpm = options.tempo;
    const int length = input.getNumSamples();
    ProgressBar progress (! options.quiet && standardErrorIsTerminal() && length > sampleRate);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    PlayedNotesReader notesReader (*plugin);
    const auto output = PluginHost::render (*plugin, input, options.blockSize, sampleRate, playHead,
                                            [&] (double done) {
                                                notesReader.collect();
                                                progress.update (done);
                                            });
    const double renderSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    progress.finish();
    plugin->releaseResources();

    const auto outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (options.outputPath);
    if (! AudioFiles::writeWav (outputFile, output, sampleRate, error))
        return fail (error, cannotWrite);
    // Later outputs that fail say that the audio is there all the same.
    auto failAfterOutput = [&] (const juce::String& message) {
        return fail (message + "; the output \"" + outputFile.getFullPathName() + "\" was written", cannotWrite);
    };

    juce::MemoryBlock finalState;
    PluginHost::extractPluginState (*plugin, finalState);
    auto analysis = RenderAnalysis::analyse (input, output, sampleRate, settingsFromState (finalState));
    for (const auto& note : notesReader.notes (length))
        analysis.playedNotes.push_back ({ note.voice, note.midiNote, note.startSample / sampleRate, note.endSample / sampleRate });

    if (options.midiPath.isNotEmpty())
    {
        if (! notesReader.isAvailable())
            return failAfterOutput ("the plug-in does not report the notes it played");
        const auto notes = notesReader.notes (length);
        if (notes.empty())
        {
            std::cerr << "velisto-render: the voices played no notes: no MIDI file written" << std::endl;
        }
        else
        {
            AnswerTiming timing;
            timing.sampleRate = sampleRate;
            timing.bpm = options.tempo;
            timing.timeSignatureTop = analysis.settings.timeSignatureTop;
            timing.timeSignatureBottom = analysis.settings.timeSignatureBottom;
            if (! writeAnswerMidiFile (makeAnswerMidiFile (notes, timing),
                                       juce::File::getCurrentWorkingDirectory().getChildFile (options.midiPath), error))
                return failAfterOutput (error);
        }
    }

    if (options.notesPath.isNotEmpty())
    {
        if (! notesReader.isAvailable())
            return failAfterOutput ("the plug-in does not report the notes it played");
        const auto text = playedNotesTable (analysis).toStdString();
        if (! AudioFiles::writeBytes (juce::File::getCurrentWorkingDirectory().getChildFile (options.notesPath),
                                      text.data(), text.size(), error))
            return failAfterOutput (error);
    }

    if (options.pitchesPath.isNotEmpty())
    {
        const auto text = pitchTable (analysis).toStdString();
        if (! AudioFiles::writeBytes (juce::File::getCurrentWorkingDirectory().getChildFile (options.pitchesPath),
                                      text.data(), text.size(), error))
            return failAfterOutput (error);
    }

    if (options.plotPath.isNotEmpty())
    {
        error.clear();
        const auto title = "Velisto: " + inputName + ", " + juce::String (options.tempo) + " bpm, "
                         + juce::String (sampleRate / 1000.0, 1) + " kHz, " + juce::String (options.blockSize) + "-sample blocks";
        const auto image = drawRenderPlot (input, output, analysis, title);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat format;
        if (! format.writeImageToStream (image, png)
            || ! AudioFiles::writeBytes (juce::File::getCurrentWorkingDirectory().getChildFile (options.plotPath),
                                         png.getData(), png.getDataSize(), error))
            return failAfterOutput (error.isNotEmpty() ? error : "cannot draw the plot");
    }

    if (! options.quiet)
    {
        const double seconds = length / sampleRate;
        float peak = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            peak = std::max (peak, output.getMagnitude (ch, 0, length));
        std::cout << "Rendered " << juce::String (seconds, 2) << " s of " << inputName << " ("
                  << (channels == 1 ? "mono" : "stereo") << ", " << juce::String (sampleRate, 0) << " Hz) through "
                  << bundle << " in " << options.blockSize << "-sample blocks at " << juce::String (options.tempo) << " bpm into "
                  << options.outputPath << ", " << juce::String ((int) (seconds / std::max (renderSeconds, 1e-9)))
                  << " times real time; output peak " << juce::String (juce::Decibels::gainToDecibels (peak), 1)
                  << " dBFS; " << describeSpans (analysis) << "." << std::endl;
    }
    return ok;
}
