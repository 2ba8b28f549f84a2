#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Bus layouts as a host offers them. Header-only, so that code driving the
// processor directly needs no hosting library.
namespace PluginHost
{
    // A layout of one input and one output bus.
    inline juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    }

    // The same set of `channels` channels in and out, as a track of that width gives.
    inline juce::AudioProcessor::BusesLayout layoutFor (int channels)
    {
        const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
        return layoutOf (set, set);
    }

    // Layouts a host may offer, and whether the plug-in takes each.
    struct LayoutCase
    {
        juce::AudioChannelSet in, out;
        bool accepted;
    };

    inline const std::vector<LayoutCase>& layoutCases()
    {
        using Set = juce::AudioChannelSet;
        static const std::vector<LayoutCase> cases {
            { Set::mono(), Set::mono(), true },
            { Set::stereo(), Set::stereo(), true },
            { Set::mono(), Set::stereo(), false },
            { Set::stereo(), Set::mono(), false },
            { Set::create5point1(), Set::create5point1(), false },
        };
        return cases;
    }
}
