#pragma once

#include "tools/render/RenderAnalysis.h"

#include <juce_graphics/juce_graphics.h>

// Draws a render on one time axis: the input's waveform and pitch, the generated
// voices as a note-by-time spectrogram with the step grid, and the output's waveform.
juce::Image drawRenderPlot (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                            const RenderAnalysis& analysis, const juce::String& title);
