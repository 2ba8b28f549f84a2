/*
 * Reads and writes .vstpreset files through the VST3 SDK's PresetFile, with Velisto's component
 * class ID in the header and a MetaInfo XML chunk beside the component state. writePresetFile puts
 * a state and the XML from presetMetaInfoXml into a memory stream. readPresetFile checks the chunk
 * list, the class ID and the state chunk's bounds before it copies the state out, then parses the
 * metadata with presetInfoFromXml. velistoPresetClassId spells the ID that both of them use.
 */
#include "processor/PresetFile.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant", "-Wunused-parameter",
                                     "-Wextra-semi", "-Wfloat-equal", "-Wsign-conversion", "-Wconversion", "-Wcast-align")
#include <pluginterfaces/base/funknown.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/vstpresetfile.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace
{
// The VST3 component's class ID, made the way the framework's VST3 wrapper
// makes it from the manufacturer and plug-in codes.
Steinberg::FUID componentClassId()
{
    return Steinberg::FUID (0xABCDEF01, 0x9182FAEB, (Steinberg::uint32) JucePlugin_ManufacturerCode,
                            (Steinberg::uint32) JucePlugin_PluginCode);
}

void addAttribute (juce::XmlElement& root, const char* id, const juce::String& value, const char* flags)
{
    // Each field becomes its own Attr child with id, value, a string type and the given flags;
    // presetInfoFromXml reads back only id and value.
    auto* attribute = root.createNewChildElement ("Attr");
    attribute->setAttribute ("id", id);
    attribute->setAttribute ("value", value);
    attribute->setAttribute ("type", "string");
    attribute->setAttribute ("flags", flags);
}
} // namespace

juce::String velistoPresetClassId()
{
    // Room for 32 hexadecimal digits and a terminating zero.
    Steinberg::char8 text[33] = {};
    componentClassId().toString (text);
    return juce::String (text);
}

juce::String presetMetaInfoXml (const PresetInfo& info)
{
    // The attributes of Steinberg's preset metadata that browsers show: the
    // plug-in, the preset's name, its musical category and a comment.
    juce::XmlElement root ("MetaInfo");
    addAttribute (root, "MediaType", "VstPreset", "writeProtected");
    addAttribute (root, "PlugInName", JucePlugin_Name, "writeProtected");
    addAttribute (root, "PlugInCategory", JucePlugin_Vst3Category, "writeProtected");
    addAttribute (root, "MediaLibraryManufacturerName", JucePlugin_Manufacturer, "writeProtected");
    // Name is written even when empty, while category and comment are left out when empty, so
    // reading them back gives empty strings either way.
    addAttribute (root, "Name", info.name, "");
    if (info.category.isNotEmpty())
        addAttribute (root, "MusicalCategory", info.category, "");
    if (info.description.isNotEmpty())
        addAttribute (root, "MediaComment", info.description, "");
    juce::XmlElement::TextFormat format;
    format.customEncoding = "utf-8";
    format.lineWrapLength = 1000;
    return root.toString (format);
}

PresetInfo presetInfoFromXml (const juce::String& xml)
{
    PresetInfo info;
    const auto root = juce::parseXMLIfTagMatches (xml, "MetaInfo");
    // Text that is not XML, or whose root is not MetaInfo, gives the empty info.
    if (root == nullptr)
        return info;
    for (auto* attribute : root->getChildWithTagNameIterator ("Attr"))
    {
        const auto id = attribute->getStringAttribute ("id");
        const auto value = attribute->getStringAttribute ("value");
        // Other ids, such as the plug-in and media attributes, are skipped; an id given twice
        // keeps its last value.
        if (id == "Name")
            info.name = value;
        else if (id == "MusicalCategory")
            info.category = value;
        else if (id == "MediaComment")
            info.description = value;
    }
    return info;
}

juce::MemoryBlock writePresetFile (const juce::MemoryBlock& componentState, const PresetInfo& info)
{
    // MemoryStream wraps a writable pointer, so the const state is copied and the stream reads
    // from the copy.
    auto stateCopy = componentState;
    Steinberg::MemoryStream state (stateCopy.getData(), (Steinberg::TSize) stateCopy.getSize());
    Steinberg::MemoryStream file;
    const auto xml = presetMetaInfoXml (info).toStdString();

    // No controller state is stored. A failed save returns an empty block, and savePresetFile
    // treats an empty block as failure.
    if (! Steinberg::Vst::PresetFile::savePreset (&file, componentClassId(), &state, nullptr, xml.c_str(),
                                                  (Steinberg::int32) xml.size()))
        return {};
    return { file.getData(), (size_t) file.getSize() };
}

bool readPresetFile (const juce::MemoryBlock& fileData, juce::MemoryBlock& componentState, PresetInfo& info, juce::String& error)
{
    auto copy = fileData;
    Steinberg::MemoryStream file (copy.getData(), (Steinberg::TSize) copy.getSize());
    Steinberg::Vst::PresetFile preset (&file);

    if (! preset.readChunkList())
    {
        error = "not a VST3 preset file";
        return false;
    }
    if (preset.getClassID() != componentClassId())
    {
        error = "a preset of another plug-in";
        return false;
    }
    const auto* entry = preset.getEntry (Steinberg::Vst::kComponentState);
    // The entry's offset and size come from the file itself, so they are checked against the file:
    // an entry at offset 48 with size 960 in a 1000-byte file would end at 1008, and it is refused
    // rather than copied past the end.
    if (entry == nullptr || entry->size <= 0 || entry->offset < 0
        || entry->offset + entry->size > (Steinberg::TSize) copy.getSize())
    {
        error = "a preset file without the plug-in's state";
        return false;
    }
    componentState = juce::MemoryBlock (static_cast<const char*> (copy.getData()) + entry->offset, (size_t) entry->size);

    // Cleared first, so a file without metadata, or with metadata that fails to read, leaves info
    // empty instead of holding the caller's old values.
    info = {};
    Steinberg::int32 xmlSize = 0;
    // The first call, with no buffer, only reports the chunk's size; the buffer gets one extra
    // zeroed byte so that the text is terminated.
    if (preset.readMetaInfo (nullptr, xmlSize) && xmlSize > 0)
    {
        juce::HeapBlock<char> xml ((size_t) xmlSize + 1, true);
        if (preset.readMetaInfo (xml.get(), xmlSize))
            info = presetInfoFromXml (juce::String::fromUTF8 (xml.get(), xmlSize));
    }
    return true;
}
