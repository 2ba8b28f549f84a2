#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slider-like control changed from the keyboard: the arrow keys step it by
// its interval, Page Up and Page Down by ten, Home and End to its ends. The
// change goes out inside a drag notification, so that the parameter's
// attachment hands the host a whole gesture (begin, value, end), which hosts
// record and undo like a change made with the mouse. False for other keys.
bool stepFromKeyboard (juce::Slider& slider, const juce::KeyPress& key);
