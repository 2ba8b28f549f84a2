#include "processor/StateBlob.h"

#include <cmath>

void writeStateBlob (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

bool readStateBlob (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return false;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return false;

    // A damaged or foreign blob may spell a value the number parser reads as
    // NaN or infinity; such an entry is left out, as if it were missing.
    for (auto* param = xml->getFirstChildElement(); param != nullptr;)
    {
        auto* following = param->getNextElement();
        if (param->hasAttribute ("value") && ! std::isfinite (param->getDoubleAttribute ("value")))
            xml->removeChildElement (param, true);
        param = following;
    }

    parameters.replaceState (juce::ValueTree::fromXml (*xml));
    return true;
}
