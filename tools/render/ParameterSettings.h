#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Turns "ID=VALUE" settings into the normalised values a host sends, using the
// plug-in's own parameter table for the IDs, ranges and choice texts.
class ParameterSettings
{
public:
    ParameterSettings();
    ~ParameterSettings();

    // Normalised value for a plain value or choice text; false with a one-line error.
    bool resolve (const juce::String& id, const juce::String& value, float& normalised, juce::String& error) const;

    // Plain value of a parameter for a normalised one (for the summary and plot).
    float toPlain (const juce::String& id, float normalised) const;

    // Sets every setting on the hosted instance; false with an error naming the first bad one.
    bool apply (juce::AudioPluginInstance& instance, const juce::StringArray& ids,
                const juce::StringPairArray& values, juce::String& error) const;

    // Every control, one line each, in the order hosts list them: its ID, its
    // range (or its choices, by text and index) and its default, read from the
    // plug-in's own parameter table (for --help).
    juce::String describeControls() const;

    // The plain value of a hosted parameter.
    float hostedPlain (juce::AudioPluginInstance& instance, const juce::String& id) const;

private:
    struct Catalogue;
    std::unique_ptr<Catalogue> catalogue;
};
