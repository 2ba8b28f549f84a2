#pragma once

#include <juce_graphics/juce_graphics.h>

// The two faces of the plug-in's type, at the height every control uses.
// Each typeface is built once from the bytes embedded in the module and then
// shared, so a new Font costs no parsing.
juce::Font labelFont(); // captions: Inter Bold Italic
juce::Font valueFont(); // values and list items: Inter Regular
