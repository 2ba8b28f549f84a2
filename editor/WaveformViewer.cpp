#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
// Pixels between two pitch rows; B (11) is at the top, C (0) at the bottom.
constexpr float rowSpacing = 26.18f;

float rowOf (int noteClass)
{
    return (float) (11 - noteClass) * rowSpacing;
}

const juce::Colour stringColour = juce::Colour::fromString ("ffeeeeee");
}

Velisto_v3AudioProcessorEditor::WaveformViewer::WaveformViewer (Velisto_v3AudioProcessor& processorToShow, int slotIndex)
    : processor (processorToShow), voiceIndex (slotIndex)
{
}

bool Velisto_v3AudioProcessorEditor::WaveformViewer::holdsSilence() const
{
    if (viewBuffer == nullptr || viewSamples == 0)
        return true;

    const int samples = juce::jmin (viewSamples, viewBuffer->getNumSamples());
    float loudest = 0.0f;
    // getMagnitude counts a channel flagged as clear as 0.
    for (int channel = 0; channel < viewBuffer->getNumChannels(); ++channel)
        loudest = juce::jmax (loudest, viewBuffer->getMagnitude (channel, 0, samples));
    return loudest < 0.0001f;
}

void Velisto_v3AudioProcessorEditor::WaveformViewer::paint (juce::Graphics& g)
{
    if (viewBuffer == nullptr || viewSamples == 0 || viewBuffer->getNumChannels() == 0)
        return;

    g.setColour (stringColour);

    const auto& notes = processor.getNoteDisplayData();
    const float yStart = rowOf (notes.getTimbreNoteClass());
    const float yEnd = rowOf (notes.getVoiceNoteClass (voiceIndex));

    // The trace is laid out as a horizontal line of the string's length centred
    // between the two ends, then turned about that centre so that its ends meet
    // the left edge at yStart and the right edge at yEnd.
    const auto bounds = getLocalBounds().toFloat();
    const float x = bounds.getX();
    const float w = bounds.getWidth();
    const float cx = x + w * 0.5f;
    const float cy = (yStart + yEnd) * 0.5f;
    const float dy = yEnd - yStart;
    const float length = std::hypot (w, dy);
    const float angle = std::atan2 (dy, w);

    juce::Graphics::ScopedSaveState savedState (g);
    g.addTransform (juce::AffineTransform::rotation (angle, cx, cy));

    const float halfLength = length * 0.5f;
    const float x0 = cx - halfLength;
    const float samplesPerPixel = juce::jmax (1.0f, (float) viewSamples / length);
    const int samplesAvailable = juce::jmin (viewSamples, viewBuffer->getNumSamples());
    const float* samples = viewBuffer->getReadPointer (0);

    // Plain decimation: one sample per pixel, no averaging.
    juce::Path trace;
    for (float t = 0.0f; t < length; t += 1.0f)
    {
        const int index = (int) (t * samplesPerPixel);
        if (index >= samplesAvailable)
            break;

        const float sample = juce::jlimit (-1.0f, 1.0f, samples[index]);
        const juce::Point<float> point { x0 + t, cy - halfLength * sample };
        if (t == 0.0f)
            trace.startNewSubPath (point);
        else
            trace.lineTo (point);
    }

    g.strokePath (trace, juce::PathStrokeType (1.0f));
}
