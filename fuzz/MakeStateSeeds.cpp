// Writes the seed blobs for the state-restore fuzzer into the folder given on the
// command line: well-formed states (defaults, every parameter at its lower and
// at its upper end, a busy setting), cut and corrupted copies of them, and
// hand-written XML with values a restore must not take as they stand.
#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <functional>

namespace
{
using Setter = std::function<float (const juce::RangedAudioParameter&)>;

// Builds a fresh processor and sets every ranged parameter to the plain value the setter returns,
// converted to 0..1 as setValueNotifyingHost expects. It then saves the state. Parameters without
// a range keep their defaults.
juce::MemoryBlock stateWith (const Setter& plainValueOf)
{
    Velisto_v3AudioProcessor processor;
    for (auto* parameter : static_cast<juce::AudioProcessor&> (processor).getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (plainValueOf (*ranged)));

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// If the text does not parse, the blob stays empty, and main stops on that.
juce::MemoryBlock fromXml (const char* text)
{
    juce::MemoryBlock blob;
    if (auto xml = juce::parseXML (juce::String (text)))
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}

// Keeps at most the first `size` bytes. For example, cut (defaults, 8) keeps only the header that
// copyXmlToBinary writes before the text.
juce::MemoryBlock cut (const juce::MemoryBlock& blob, size_t size)
{
    return juce::MemoryBlock (blob.getData(), std::min (size, blob.getSize()));
}

// Overwrites bytes 4 to 7 of the header, the text's length, lowest byte first: 0x12345678 becomes
// 78 56 34 12. The blob must hold at least 8 bytes. It is taken by value, so the source seed is
// unchanged.
juce::MemoryBlock withLength (juce::MemoryBlock blob, uint32_t length)
{
    auto* bytes = static_cast<uint8_t*> (blob.getData());
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = (uint8_t) (length >> (8 * i));
    return blob;
}
}

int main (int argc, char** argv)
{
    // Takes exactly one argument, the output folder; anything else prints usage and exits with 2.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }

    // Must exist before any processor is made below, and it lasts until main returns.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative folder name is resolved against the working directory.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // A folder that cannot be made shows up below as a failed write.
    folder.createDirectory();

    // The default is stored normalised, so it is converted back to a plain value before the setter
    // returns it.
    const auto defaults = stateWith ([] (const auto& p) { return p.convertFrom0to1 (p.getDefaultValue()); });
    const auto lowest = stateWith ([] (const auto& p) { return p.getNormalisableRange().start; });
    const auto highest = stateWith ([] (const auto& p) { return p.getNormalisableRange().end; });

    // Short steps, every voice and a long release: the audio path does the most work.
    const auto busy = fromXml (R"(<Parameters>
        <PARAM id="Tempo" value="999"/><PARAM id="Feel" value="2"/><PARAM id="TimeSignatureTop" value="1"/>
        <PARAM id="TimeSignatureBottom" value="32"/><PARAM id="Rudiment" value="7"/><PARAM id="Delay" value="1"/>
        <PARAM id="Reps" value="1"/><PARAM id="Voices" value="5"/><PARAM id="Range" value="4"/>
        <PARAM id="Chaos" value="1"/><PARAM id="Release" value="5"/><PARAM id="Pregain" value="1"/>
        <PARAM id="Mix" value="1"/><PARAM id="Volume" value="1"/></Parameters>)");

    // Values past the ends of the ranges, some far beyond what a float holds.
    const auto outOfRange = fromXml (R"(<Parameters>
        <PARAM id="Tempo" value="100000"/><PARAM id="Feel" value="-7"/><PARAM id="Voices" value="9"/>
        <PARAM id="Offset" value="1e30"/><PARAM id="Range" value="-1e30"/><PARAM id="Mix" value="2.5"/>
        <PARAM id="Release" value="0"/><PARAM id="Attack" value="-1"/></Parameters>)");

    // Values that are not numbers, are empty, or overflow a float (1e40).
    const auto notNumbers = fromXml (R"(<Parameters>
        <PARAM id="Tempo" value="nan"/><PARAM id="Mix" value="inf"/><PARAM id="Volume" value="-inf"/>
        <PARAM id="Voices" value="abc"/><PARAM id="Chaos" value=""/><PARAM id="Release" value="1e40"/></Parameters>)");

    // An extra attribute, a repeated id, an unknown id, a PARAM with no id or no value, a foreign
    // tag and a nested PARAM.
    const auto oddShapes = fromXml (R"(<Parameters extra="1">
        <PARAM id="Voices" value="3"/><PARAM id="Voices" value="4"/><PARAM id="NoSuchParameter" value="1"/>
        <PARAM value="2"/><PARAM id="Mix"/><OTHER id="Tempo" value="50"/>
        <PARAM id="Scale" value="5"><PARAM id="Root" value="3"/></PARAM></Parameters>)");

    // Each name becomes the seed's file name in the folder. cut-terminator drops only the final
    // byte; length-negative holds -16 when read as a signed 32-bit value.
    const struct { const char* name; juce::MemoryBlock blob; } seeds[] = {
        { "state-default", defaults },
        { "state-lowest", lowest },
        { "state-highest", highest },
        { "state-busy", busy },
        { "state-out-of-range", outOfRange },
        { "state-not-numbers", notNumbers },
        { "state-odd-shapes", oddShapes },
        { "cut-header", cut (defaults, 8) },
        { "cut-half", cut (defaults, defaults.getSize() / 2) },
        { "cut-terminator", cut (highest, highest.getSize() - 1) },
        { "length-too-long", withLength (defaults, (uint32_t) defaults.getSize() * 2) },
        { "length-negative", withLength (lowest, 0xfffffff0u) },
    };

    for (const auto& seed : seeds)
    {
        // An empty blob means its XML did not parse, so the run fails instead of writing an empty
        // seed.
        if (seed.blob.isEmpty())
        {
            std::fprintf (stderr, "seed %s came out empty\n", seed.name);
            return 1;
        }
        if (! folder.getChildFile (seed.name).replaceWithData (seed.blob.getData(), seed.blob.getSize()))
        {
            std::fprintf (stderr, "cannot write %s\n", folder.getChildFile (seed.name).getFullPathName().toRawUTF8());
            return 1;
        }
    }
    // Reports the count of seeds written, 12.
    std::printf ("wrote %d seeds to %s\n", (int) std::size (seeds), folder.getFullPathName().toRawUTF8());
    return 0;
}
