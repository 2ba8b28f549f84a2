#pragma once

#include <juce_core/juce_core.h>

// The app's title, which names the inputs the track comes from:
//   "Velisto - capture_1 left, capture_2 right"  two inputs, one per side
//   "Velisto - capture_1 on both sides"          one input (or a second that
//                                                has been silent) feeds both
//   "Velisto - input muted" / "Velisto - no input"
namespace InputTitle
{
struct Inputs
{
    juce::StringArray names;       // the device's active inputs, first two, in order
    bool muted = false;            // the window's "mute audio input"
    bool firstOnBothSides = false; // the processor spreads the first input
};

juce::String make (const juce::String& appName, const Inputs& inputs);
}
