// velisto-host: loads a Velisto.vst3 the way a DAW does and prints what a host sees.
#include "tools/host/PluginHost.h"

#include <iostream>

// Prints the scan's description, then what the loaded instance reports: its buses in each
// direction, its MIDI use, and each parameter with the text of its default value.
static void printDescription (const juce::PluginDescription& d, juce::AudioPluginInstance& instance)
{
    std::cout << "plug-in:      " << d.name << "\n"
              << "vendor:       " << d.manufacturerName << "\n"
              << "version:      " << d.version << "\n"
              << "format:       " << d.pluginFormatName << "\n"
              << "category:     " << d.category << (d.isInstrument ? " (instrument)" : " (effect)") << "\n"
              << "unique id:    " << juce::String::toHexString (d.uniqueId) << "\n"
              << "file:         " << d.fileOrIdentifier << "\n";

    // Input buses come first, then output buses; a null bus is skipped.
    for (bool isInput : { true, false })
        for (int i = 0; i < instance.getBusCount (isInput); ++i)
            if (auto* bus = instance.getBus (isInput, i))
                std::cout << (isInput ? "input bus:    " : "output bus:   ") << bus->getName() << ", "
                          << bus->getCurrentLayout().getDescription() << "\n";

    // Prints "in out", "in ", "out" or "none", depending on which of the two MIDI flags are set.
    std::cout << "midi:         " << (instance.acceptsMidi() ? "in " : "") << (instance.producesMidi() ? "out" : "")
              << ((instance.acceptsMidi() || instance.producesMidi()) ? "" : "none") << "\n";
    std::cout << "parameters:\n";
    for (auto* p : instance.getParameters())
        std::cout << "  " << p->getName (64).paddedRight (' ', 22) << p->getText (p->getDefaultValue(), 64) << "\n";
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The first argument, if given, overrides the bundle this build produced.
    juce::String bundle = argc > 1 ? juce::String (argv[1]) : PluginHost::builtBundlePath();

    juce::String error;
    juce::PluginDescription description;
    if (! PluginHost::describe (bundle, description, error))
    {
        std::cerr << "velisto-host: " << error << "\n";
        return 1;
    }
    // Loading rescans the bundle. Either failure exits with status 1 and prints the error on
    // stderr.
    auto instance = PluginHost::load (bundle, 44100.0, 512, error);
    if (instance == nullptr)
    {
        std::cerr << "velisto-host: " << error << "\n";
        return 1;
    }
    printDescription (description, *instance);
    return 0;
}
