#include "processor/StateBlob.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

void writeStateBlob (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

namespace
{
// Our blobs are UTF-8 text with one processing instruction, the XML
// declaration at the start. The framework's parser never returns from some
// documents with another one inside the tree (an instruction followed by
// text), so a blob with a second instruction is refused before it reaches it.
bool isSafeToParse (const void* data, int sizeInBytes)
{
    const auto* bytes = static_cast<const char*> (data);
    if (sizeInBytes <= 8)
        return true; // the framework refuses it anyway
    const size_t size = (size_t) sizeInBytes;
    const uint32_t stored = (uint32_t) (uint8_t) bytes[4] | ((uint32_t) (uint8_t) bytes[5] << 8)
        | ((uint32_t) (uint8_t) bytes[6] << 16) | ((uint32_t) (uint8_t) bytes[7] << 24);
    const size_t textLength = std::min ((size_t) stored, size - 8);
    const char* text = bytes + 8;
    // Text that is not UTF-8 (a character cut off at the end, say) makes the
    // framework's parser step over the terminator and read past the text.
    if (! juce::CharPointer_UTF8::isValidString (text, (int) textLength))
        return false;

    int instructions = 0;
    for (size_t i = 0; i + 1 < textLength; ++i)
        if (text[i] == '<' && text[i + 1] == '?')
            if (++instructions > 1 || std::strncmp (text + i, "<?xml", std::min<size_t> (5, textLength - i)) != 0)
                return false;
    return true;
}
}

bool readStateBlob (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return false;
    if (! isSafeToParse (data, sizeInBytes))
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
