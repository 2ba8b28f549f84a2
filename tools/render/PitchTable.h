#pragma once

#include "tools/render/RenderAnalysis.h"

#include <juce_core/juce_core.h>

// The input's pitch from a render's analysis as text, for reading or for
// scripts: a header line, then one tab-separated line per analysis window with
// its start in seconds, the frequency in hertz and the nearest note (C4 is
// middle C), or 0 and "-" where the tracker heard no pitch.
juce::String pitchTable (const RenderAnalysis& analysis);

// The notes the voices played as text: a header line, then one tab-separated
// line per note in order of its start: start and end (its release) in seconds,
// voice row, MIDI note and note name.
juce::String playedNotesTable (const RenderAnalysis& analysis);
