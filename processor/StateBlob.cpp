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

    // A control the blob lacks keeps its value (the framework would reset it
    // to its default): preset files leave Tempo out so that it stays the
    // session's. Its entry goes where the framework's own state has it (the
    // entries sorted by ID), so that the state saved next is the same bytes.
    for (const auto& entry : parameterTable)
        if (xml->getChildByAttribute ("id", entry.id) == nullptr)
            if (auto* parameter = parameters.getParameter (entry.id))
            {
                auto* kept = new juce::XmlElement ("PARAM");
                kept->setAttribute ("id", entry.id);
                kept->setAttribute ("value", parameter->convertFrom0to1 (parameter->getValue()));
                int index = 0;
                for (auto* child : xml->getChildIterator())
                {
                    if (child->getStringAttribute ("id").compare (entry.id) > 0)
                        break;
                    ++index;
                }
                xml->insertChildElement (kept, index);
            }

    parameters.replaceState (juce::ValueTree::fromXml (*xml));
    return true;
}

bool plainValuesOfStateBlob (const void* data, int sizeInBytes, const juce::Identifier& stateType,
                             float (&plainValues)[parameterCount])
{
    if (data == nullptr || sizeInBytes <= 0 || ! isSafeToParse (data, sizeInBytes))
        return false;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (stateType))
        return false;

    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& entry = parameterTable[i];
        plainValues[i] = entry.defaultValue;
        if (auto* param = xml->getChildByAttribute ("id", entry.id))
        {
            const double value = param->getDoubleAttribute ("value", entry.defaultValue);
            if (std::isfinite (value))
                plainValues[i] = (float) juce::jlimit ((double) entry.minimum, (double) entry.maximum, value);
        }
    }
    return true;
}

bool stateWithoutParameter (const juce::MemoryBlock& componentState, const char* parameterId, juce::MemoryBlock& result)
{
    const auto size = componentState.getSize();
    if (size <= 9 || ! isSafeToParse (componentState.getData(), (int) size))
        return false;
    const auto* bytes = static_cast<const uint8_t*> (componentState.getData());
    const uint32_t length
        = (uint32_t) bytes[4] | ((uint32_t) bytes[5] << 8) | ((uint32_t) bytes[6] << 16) | ((uint32_t) bytes[7] << 24);
    if ((uint64_t) length + 9 > size)
        return false;
    auto xml = juce::AudioProcessor::getXmlFromBinary (bytes, (int) (length + 9));
    if (xml == nullptr)
        return false;
    if (auto* entry = xml->getChildByAttribute ("id", parameterId))
        xml->removeChildElement (entry, true);

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    blob.append (bytes + length + 9, size - length - 9);
    result = std::move (blob);
    return true;
}
