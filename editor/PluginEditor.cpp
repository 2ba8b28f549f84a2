#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

Velisto_v3AudioProcessorEditor::Velisto_v3AudioProcessorEditor (Velisto_v3AudioProcessor& processor)
    : juce::GenericAudioProcessorEditor (processor)
{
}
