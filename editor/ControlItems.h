#pragma once

#include <juce_core/juce_core.h>

// Item texts of the editor's drop-down boxes, in parameter order: item i
// (from 0) stands for the i-th value of the box's parameter.
const juce::StringArray& feelItems();
const juce::StringArray& rootItems();
const juce::StringArray& rudimentItems(); // Rudiment 1 ... 19
const juce::StringArray& scaleItems();    // Scale 1 ... 16
