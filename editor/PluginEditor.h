#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class Velisto_v3AudioProcessor;

// Temporary editor: the framework's generic parameter editor.
class Velisto_v3AudioProcessorEditor : public juce::GenericAudioProcessorEditor
{
public:
    explicit Velisto_v3AudioProcessorEditor (Velisto_v3AudioProcessor& processor);
};
