// velisto-render: renders audio through Velisto.vst3, hosted the way a DAW hosts it.
#include "processor/AnswerMidiFile.h"
#include "processor/FactoryPresets.h"
#include "processor/ParameterIds.h"
#include "processor/PresetFile.h"
#include "processor/PresetLibrary.h"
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
// Decides whether the progress bar is drawn, so that redirected stderr does not fill up with
// carriage-return updates.
static bool standardErrorIsTerminal() { return _isatty (_fileno (stderr)) != 0; }
#else
 #include <unistd.h>
static bool standardErrorIsTerminal() { return isatty (2) != 0; }
#endif

namespace
{
// The process exit statuses; 1 is not used here.
enum ExitCode
{
    ok = 0,
    badArguments = 2,
    unusableInput = 3,
    cannotWrite = 4,
    pluginFailed = 5
};

// Prints the message with the program's prefix on stderr and hands back the code, so callers can
// write return fail(...).
int fail (const juce::String& message, int code)
{
    std::cerr << "velisto-render: " << message << std::endl;
    return code;
}

// A 40-character bar on stderr, redrawn in place with a carriage return. A disabled bar ignores
// every call.
class ProgressBar
{
public:
    explicit ProgressBar (bool enabled) : shown (enabled) {}
    void update (double fraction)
    {
        if (! shown)
            return;
        const int filled = (int) (fraction * 40.0);
        // Redraws only when the number of filled cells changes, at most 41 times per render,
        // however often update is called.
        if (filled == last)
            return;
        last = filled;
        std::cerr << "\rrendering [" << std::string ((size_t) filled, '#') << std::string ((size_t) (40 - filled), ' ')
                  << "] " << (int) (fraction * 100.0) << "%" << std::flush;
    }
    void finish()
    {
        // Blanks the line with spaces and returns the cursor to its start, so later output starts
        // on a clean line.
        if (shown)
            std::cerr << "\r" << std::string (60, ' ') << "\r" << std::flush;
    }

private:
    bool shown;
    int last = -1;
};

// Accepts only a file that JUCE's binary XML wrapper decodes to a document whose root tag is
// Parameters; on failure, error names the path, and blob may already hold the file's bytes.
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

// Reads the settings the analysis needs from a state blob's Parameters children, matching them by
// their id attribute. A missing child or an undecodable blob leaves the Settings defaults in
// place.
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

// The factory presets by category: a category's line ends in a colon, its
// presets follow as "  Name: description".
juce::String factoryPresetList()
{
    juce::String text;
    // Presets are grouped under categories by comparing their category strings, so a preset whose
    // category is not in the category table is never listed.
    for (int c = 0; c < factoryPresetCategoryCount; ++c)
    {
        text << factoryPresetCategories[c] << ":\n";
        for (int p = 0; p < factoryPresetCount; ++p)
            if (juce::String (factoryPresets[p].category) == factoryPresetCategories[c])
                text << "  " << factoryPresets[p].name << ": " << factoryPresets[p].description << "\n";
    }
    return text;
}

// Every control but Tempo (the play head's) as a factory preset has it, as the
// editor loads one: the IDs in order and their plain values as text.
bool factoryPresetSettings (const FactoryPreset& preset, const juce::StringArray& except, juce::StringArray& order,
                            juce::StringPairArray& settings, juce::String& error)
{
    // Converts the preset's stored settings to plain values for the whole parameter table, and the
    // table's index i then lines up with plainValues[i].
    float plainValues[parameterCount];
    if (! plainValuesOf (preset.settings, plainValues, error))
        return false;
    for (int i = 0; i < parameterCount; ++i)
    {
        const juce::String id = parameterTable[i].id;
        // Controls named in except are skipped, so a --set value for the same control is the only
        // one applied to it.
        if (id != ParameterIds::tempo && ! except.contains (id))
        {
            order.add (id);
            settings.set (id, juce::String (plainValues[i]));
        }
    }
    return true;
}

// Each factory preset as a .vstpreset file in a folder of its category, with
// the component state the loaded bundle saves for it.
bool writeFactoryPresets (juce::AudioPluginInstance& plugin, const ParameterSettings& parameterSettings, const juce::File& folder,
                          juce::String& error)
{
    for (int p = 0; p < factoryPresetCount; ++p)
    {
        const auto& preset = factoryPresets[p];
        juce::StringArray order;
        juce::StringPairArray settings;
        juce::MemoryBlock componentState;
        // Each preset is applied to the same live instance and its state is taken from it, so
        // controls that a preset leaves out keep whatever the previous preset set.
        if (! factoryPresetSettings (preset, {}, order, settings, error) || ! parameterSettings.apply (plugin, order, settings, error))
        {
            error = "factory preset \"" + juce::String (preset.name) + "\": " + error;
            return false;
        }
        if (! PluginHost::extractComponentState (plugin, componentState))
        {
            error = "the plug-in gave no state to save";
            return false;
        }
        const auto data = PresetLibrary::makePresetFile (componentState, { preset.name, preset.category, preset.description });
        // Names the file system takes everywhere (the table's names are, already).
        const auto file = folder.getChildFile (juce::File::createLegalFileName (preset.category))
                              .getChildFile (juce::File::createLegalFileName (preset.name) + ".vstpreset");
        // Creates the category folder on demand; an empty preset file counts as a failure to
        // write.
        if (data.isEmpty() || ! file.getParentDirectory().createDirectory() || ! file.replaceWithData (data.getData(), data.getSize()))
        {
            error = "cannot write " + file.getFullPathName();
            return false;
        }
    }
    return true;
}

// One-line summary of the melody spans for the final report, each bound given to one decimal
// place.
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
    // A failed parse returns badArguments before any JUCE runtime is started.
    const auto parsed = parseRenderOptions (args, error);
    if (! parsed)
        return fail (error + " (see --help)", badArguments);
    const auto& options = *parsed;
    // Help, version and the preset list return before any plug-in is loaded; only help needs the
    // JUCE runtime, because it reads the parameter table.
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
    if (options.listPresets)
    {
        std::cout << factoryPresetList();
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

    // A preset is a factory preset's name or a preset file; the factory's
    // settings go in before the --set ones, which may change them further.
    const FactoryPreset* factoryPreset = nullptr;
    juce::MemoryBlock presetFile;
    PresetInfo presetInfo;
    juce::StringArray presetOrder;
    juce::StringPairArray presetSettings;
    if (options.preset.isNotEmpty())
    {
        // A factory preset name takes precedence, so a file with the same name as a factory preset
        // is never read.
        factoryPreset = findFactoryPreset (options.preset);
        if (factoryPreset != nullptr)
        {
            presetInfo = { factoryPreset->name, factoryPreset->category, factoryPreset->description };
            // Passing the --set IDs as except keeps the preset's values for those controls out of
            // presetSettings, so they cannot conflict.
            if (! factoryPresetSettings (*factoryPreset, options.parameterOrder, presetOrder, presetSettings, error))
                return fail ("factory preset \"" + options.preset + "\": " + error, badArguments);
        }
        else
        {
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (options.preset);
            if (! file.existsAsFile())
                return fail ("\"" + options.preset + "\" is neither a factory preset (see --list-presets) nor a file", badArguments);
            juce::MemoryBlock state;
            // Only the raw preset bytes in presetFile are used later; the decoded state serves to
            // check the file and to fill presetInfo.
            if (! file.loadFileAsData (presetFile) || ! readPresetFile (presetFile, state, presetInfo, error))
                return fail ("cannot use preset \"" + options.preset + "\": " + error, unusableInput);
        }
    }

    juce::AudioBuffer<float> input;
    // Without an input file the demo phrase is generated at the demo rate; with one, sampleRate
    // becomes the file's rate.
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
        // Looks for the bundle next to the running program or at the build path; on failure, every
        // candidate path is listed in the message.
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

    // Writing factory presets needs a loaded plug-in but no input rendering, so the program stops
    // here.
    if (options.factoryPresetFolder.isNotEmpty())
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (options.factoryPresetFolder);
        if (! writeFactoryPresets (*plugin, parameterSettings, folder, error))
            return fail (error, cannotWrite);
        if (! options.quiet)
            std::cout << "Wrote " << factoryPresetCount << " factory presets into " << folder.getFullPathName() << std::endl;
        return ok;
    }

    const int channels = input.getNumChannels();
    // The bus layout follows the input's channel count, so the output has the same number of
    // channels.
    if (! plugin->setBusesLayout (PluginHost::layoutFor (channels)))
        return fail ("the plug-in refused a " + juce::String (channels) + "-channel layout", pluginFailed);

    // The order matters: seed, then restored state, then preset file, then factory settings, then
    // the --set values, so each later source overrides the earlier ones.
    if (options.seed && ! PluginHost::setSequencerSeed (*plugin, *options.seed))
        return fail ("the plug-in takes no sequencer seed", pluginFailed);
    if (! loadedState.isEmpty())
        PluginHost::restorePluginState (*plugin, loadedState);
    // A preset file goes in through the VST3 SDK's preset loader, as hosts load one.
    if (! presetFile.isEmpty() && ! PluginHost::loadPresetFile (*plugin, presetFile))
        return fail ("the plug-in refused the preset \"" + options.preset + "\"", pluginFailed);
    if (! parameterSettings.apply (*plugin, presetOrder, presetSettings, error))
        return fail ("factory preset \"" + options.preset + "\": " + error, pluginFailed);
    if (! parameterSettings.apply (*plugin, options.parameterOrder, options.parameterSettings, error))
        return fail (error, badArguments);

    if (options.savePresetPath.isNotEmpty())
    {
        juce::MemoryBlock componentState;
        if (! PluginHost::extractComponentState (*plugin, componentState))
            return fail ("the plug-in gave no state to save", pluginFailed);
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (options.savePresetPath);
        auto info = presetInfo;
        // The preset's own name and category are kept only for an unmodified factory preset; a
        // preset file or any --set value renames it after the saved file.
        if (factoryPreset == nullptr || options.parameterOrder.size() > 0)
            info = { file.getFileNameWithoutExtension(), {}, {} };
        const auto data = PresetLibrary::makePresetFile (componentState, info);
        if (data.isEmpty() || ! AudioFiles::writeBytes (file, data.getData(), data.getSize(), error))
            return fail (error.isNotEmpty() ? error : "cannot make the preset", cannotWrite);
    }

    if (options.saveStatePath.isNotEmpty())
    {
        juce::MemoryBlock blob;
        if (! PluginHost::extractPluginState (*plugin, blob))
            return fail ("the plug-in gave no state to save", pluginFailed);
        if (! AudioFiles::writeBytes (juce::File::getCurrentWorkingDirectory().getChildFile (options.saveStatePath),
                                      blob.getData(), blob.getSize(), error))
            return fail (error, cannotWrite);
    }

    // The play head reports options.tempo, and the later tempo only from changeSample onwards.
    PluginHost::FixedTempoPlayHead playHead;
    playHead.bpm = options.tempo;
    if (options.tempoChange)
    {
        // Hosts report the tempo a block at a time: the change comes with a block's start.
        const auto at = (juce::int64) std::ceil (options.tempoChange->first * sampleRate);
        playHead.changeSample = (at + options.blockSize - 1) / options.blockSize * options.blockSize;
        playHead.changedBpm = options.tempoChange->second;
    }
    const int length = input.getNumSamples();
    // The bar appears only for inputs longer than one second and only when stderr is a terminal.
    ProgressBar progress (! options.quiet && standardErrorIsTerminal() && length > sampleRate);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Created after all the settings are applied and before rendering, so that it queries the
    // interface of the instance that renders.
    PlayedNotesReader notesReader (*plugin, sampleRate);
    const auto output = PluginHost::render (*plugin, input, options.blockSize, sampleRate, playHead,
                                            [&] (double done) {
                                                // Drains the note record at every progress callback,
                                                // so that the plug-in's limited record does not
                                                // overflow between reads.
                                                notesReader.collect();
                                                progress.update (done);
                                            });
    const double renderSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    progress.finish();
    // Resources are released before the final state is taken.
    plugin->releaseResources();

    const auto outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (options.outputPath);
    // The audio is written before any other output, so a later failure still leaves it on disk.
    if (! AudioFiles::writeWav (outputFile, output, sampleRate, error))
        return fail (error, cannotWrite);
    // Later outputs that fail say that the audio is there all the same.
    auto failAfterOutput = [&] (const juce::String& message) {
        return fail (message + "; the output \"" + outputFile.getFullPathName() + "\" was written", cannotWrite);
    };

    juce::MemoryBlock finalState;
    // The analysis takes its settings from the state after rendering; if no state is given, the
    // Settings defaults apply.
    PluginHost::extractPluginState (*plugin, finalState);
    auto analysis = RenderAnalysis::analyse (input, output, sampleRate, settingsFromState (finalState));
    // Notes still sounding at the end are closed at the input's length; sample positions are
    // converted to seconds.
    for (const auto& note : notesReader.notes (length))
        analysis.playedNotes.push_back ({ note.voice, note.midiNote, note.startSample / sampleRate, note.endSample / sampleRate });

    if (options.midiPath.isNotEmpty())
    {
        if (! notesReader.isAvailable())
            return failAfterOutput ("the plug-in does not report the notes it played");
        const auto& answer = notesReader.answer();
        // Having no notes is only a warning on stderr, and the run still succeeds.
        if (answer.isEmpty())
        {
            std::cerr << "velisto-render: the voices played no notes: no MIDI file written" << std::endl;
        }
        else if (! writeAnswerMidiFile (answer.toMidiFile (length, sampleRate, analysis.settings.timeSignatureTop,
                                                           analysis.settings.timeSignatureBottom),
                                        juce::File::getCurrentWorkingDirectory().getChildFile (options.midiPath), error))
        {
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
        // Cleared so that a PNG encoding failure, which sets no error, gets its own message rather
        // than a stale one.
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
        // Peak magnitude over all channels, reported in dBFS.
        for (int ch = 0; ch < channels; ++ch)
            peak = std::max (peak, output.getMagnitude (ch, 0, length));
        // The real-time factor is the audio length divided by the wall time of the render, floored
        // at 1e-9 s so that it never divides by zero.
        std::cout << "Rendered " << juce::String (seconds, 2) << " s of " << inputName << " ("
                  << (channels == 1 ? "mono" : "stereo") << ", " << juce::String (sampleRate, 0) << " Hz) through "
                  << bundle << " in " << options.blockSize << "-sample blocks at " << juce::String (options.tempo) << " bpm into "
                  << options.outputPath << ", " << juce::String ((int) (seconds / std::max (renderSeconds, 1e-9)))
                  << " times real time; output peak " << juce::String (juce::Decibels::gainToDecibels (peak), 1)
                  << " dBFS; " << describeSpans (analysis) << "." << std::endl;
    }
    return ok;
}
