#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>

// Command-line options of velisto-render.
struct RenderOptions
{
    juce::String inputPath;                 // empty: the built-in demo phrase
    juce::String outputPath { "out/output.wav" };
    juce::String demoInputPath;             // where to save the demo input, if asked
    juce::String plotPath;
    juce::String notesPath;
    juce::String midiPath;
    std::optional<juce::int64> seed;        // the sequencer's seed, when given
    juce::String pitchesPath;               // the input's pitch, window by window, as text
    juce::String loadStatePath, saveStatePath;
    juce::String preset;                    // a factory preset's name or a .vstpreset file
    juce::String savePresetPath;
    juce::String factoryPresetFolder;       // write the factory presets there and exit
    juce::String bundlePath;                // empty: found by BundleSearch
    double tempo = 100.0;
    std::optional<std::pair<double, double>> tempoChange; // seconds, bpm
    int blockSize = 512;
    double demoSampleRate = 44100.0;
    juce::StringPairArray parameterSettings; // ID -> value text, in the order given
    juce::StringArray parameterOrder;
    bool quiet = false;
    bool showHelp = false;
    bool showVersion = false;
    bool listPresets = false;
};

// Parses argv; on failure returns nothing and sets `error` to one line naming the problem.
std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error);

juce::String renderUsage();

// "velisto-render VERSION": the project's version, which the plug-in reports too.
juce::String renderVersion();
