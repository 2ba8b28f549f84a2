#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The twenty-two parameters, in the order hosts list them.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Choice texts of the two choice parameters; the editor lists the same texts.
const juce::StringArray& feelChoices();
const juce::StringArray& rootChoices();
