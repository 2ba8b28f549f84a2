// Presets: the preset file's reading and writing, the factory table, and
// loading a preset as a host records it (one gesture per changed control).
#include "processor/FactoryPresets.h"
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetFile.h"
#include "processor/PresetLibrary.h"
#include "processor/StateBlob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

namespace
{
// Each call builds a new block from getStateInformation, so two calls can be compared byte for
// byte to see whether anything in the processor changed.
juce::MemoryBlock stateOf (Velisto_v3AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// Takes the value in the parameter's own units, such as 4 voices, and maps it to the 0..1 range
// before setting it. setValueNotifyingHost then reports the change to listeners the way a host
// edit would. The ID must name a parameter of the processor.
void setPlain (Velisto_v3AudioProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.getParameters().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// createTempFile only picks a fresh path. The constructor turns that path into a directory, and
// the destructor removes the directory with everything written under it, so each test cleans up
// after itself.
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::createTempFile ("velisto-presets");
};

// Each parameter's gestures and changes, by ID.
struct GestureLog : juce::AudioProcessorListener
{
    // Every map is keyed by parameter index and only gains an entry when that index is touched.
    // Comparing a map with a one-entry map therefore also proves that no other parameter fired.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }
    // Structural change notices are ignored; only per-parameter gestures and value changes are
    // tallied.
    std::map<int, int> begins, ends, changes;
};
} // namespace

TEST (PresetFile, CarriesTheStateAndMetadataThroughAndRefusesWhatIsNotOurs)
{
    Velisto_v3AudioProcessor processor;
    setPlain (processor, ParameterIds::voices, 4);
    const auto state = stateOf (processor);
    const PresetInfo info { juce::String::fromUTF8 ("B\xc3\xa4ss \"pedal\" <low>"), "Bass pedal", "a & b" };
    // The header must begin with the four ASCII bytes checked just below.
    const auto file = writePresetFile (state, info);
    ASSERT_FALSE (file.isEmpty());
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (file.getData()), 4), "VST3");

    juce::MemoryBlock readState;
    PresetInfo readInfo;
    juce::String error;
    ASSERT_TRUE (readPresetFile (file, readState, readInfo, error)) << error;
    // The state must come back unchanged. So must every metadata field, including the non-ASCII
    // name with quotes and angle brackets and the description containing an ampersand.
    EXPECT_EQ (readState, state);
    EXPECT_EQ (readInfo.name, info.name);
    EXPECT_EQ (readInfo.category, info.category);
    EXPECT_EQ (readInfo.description, info.description);

    // A later version's file: one more chunk, of a kind this version does not know.
    auto later = file;
    {
        // The file is rebuilt with a new chunk slotted in before the chunk list. The header's
        // 8-byte field at offset 40 gives the list's position. The list opens with its 4-byte tag
        // and a 32-bit entry count. Each entry is 20 bytes: a 4-byte ID followed by two 64-bit
        // numbers, offset then size, matching the Xtra entry written below.
        const auto* bytes = static_cast<const uint8_t*> (file.getData());
        int64_t listOffset = 0;
        std::memcpy (&listOffset, bytes + 40, 8);
        int32_t count = 0;
        std::memcpy (&count, bytes + listOffset + 4, 4);
        const juce::MemoryBlock extra ("data from a later version", 25);
        juce::MemoryOutputStream out;
        // Everything before the old list is copied as is, so the existing chunks keep their
        // offsets.
        out.write (bytes, (size_t) listOffset);
        out.write (extra.getData(), extra.getSize());
        const int64_t newListOffset = listOffset + (int64_t) extra.getSize();
        out.write ("List", 4);
        out.writeInt (count + 1);
        out.write (bytes + listOffset + 8, (size_t) count * 20);
        out.write ("Xtra", 4);
        // The new chunk starts where the old list used to start.
        out.writeInt64 (listOffset);
        out.writeInt64 ((int64_t) extra.getSize());
        later = out.getMemoryBlock();
        // The header is patched last, so it points at the list's new position, 25 bytes further
        // on.
        std::memcpy (static_cast<char*> (later.getData()) + 40, &newListOffset, 8);
    }
    ASSERT_TRUE (readPresetFile (later, readState, readInfo, error)) << error;
    EXPECT_EQ (readState, state);
    EXPECT_EQ (readInfo.name, info.name);

    auto otherPlugin = file;
    // Toggling this header byte between two letters makes the file look like it belongs to another
    // plug-in. The expected error below shows that the reader checks it.
    static_cast<char*> (otherPlugin.getData())[20] = static_cast<char*> (otherPlugin.getData())[20] == 'A' ? 'B' : 'A';
    const juce::MemoryBlock truncated (file.getData(), file.getSize() / 2);
    // 53 bytes, so the reader sees enough for a header; the refusal comes from the content, not
    // from the length.
    const juce::MemoryBlock text ("not a preset at all, but long enough to have a header", 53);
    const struct
    {
        const char* what;
        juce::MemoryBlock data;
        const char* error;
    } refused[] = {
        { "empty", {}, "not a VST3 preset file" },
        { "text", text, "not a VST3 preset file" },
        { "cut in half", truncated, "not a VST3 preset file" },
        { "another plug-in's", otherPlugin, "a preset of another plug-in" },
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.what);
        // The error is cleared first, so each comparison shows the message from this case only.
        error.clear();
        EXPECT_FALSE (readPresetFile (c.data, readState, readInfo, error));
        EXPECT_EQ (error, c.error);
    }
}

TEST (FactoryPresets, EveryPresetParsesHasAUniqueNameAndEveryCategoryHasTwo)
{
    std::set<juce::String> names;
    std::map<juce::String, int> perCategory;
    // Every category is seeded with zero. A category with no presets then still fails the count
    // check, and a preset naming an unknown category shows up through count() returning 0.
    for (int c = 0; c < factoryPresetCategoryCount; ++c)
        perCategory[factoryPresetCategories[c]] = 0;

    for (int p = 0; p < factoryPresetCount; ++p)
    {
        const auto& preset = factoryPresets[p];
        SCOPED_TRACE (preset.name);
        float plain[parameterCount];
        juce::String error;
        EXPECT_TRUE (plainValuesOf (preset.settings, plain, error)) << error;
        EXPECT_FALSE (juce::String (preset.settings).contains ("Tempo=")) << "Tempo follows the session, not a preset";
        // Names are compared in lower case, so two names differing only in case count as
        // duplicates.
        EXPECT_TRUE (names.insert (juce::String (preset.name).toLowerCase()).second) << "named twice";
        EXPECT_FALSE (juce::String (preset.name).containsAnyOf (":/\\")) << "the name is also a file name";
        EXPECT_TRUE (juce::String (preset.description).isNotEmpty());
        ASSERT_EQ (perCategory.count (preset.category), 1u) << "unknown category " << preset.category;
        ++perCategory[preset.category];
        // The lookup ignores case: the upper-cased name must find this same table entry, compared
        // by address.
        EXPECT_EQ (findFactoryPreset (juce::String (preset.name).toUpperCase()), &preset);
    }
    EXPECT_GE (factoryPresetCount, 16);
    for (const auto& [category, count] : perCategory)
        EXPECT_GE (count, 2) << category;
    EXPECT_EQ (findFactoryPreset ("no such preset"), nullptr);
}

TEST (FactoryPresets, SettingsTakePlainValuesAndChoiceTextsAndRefuseMistakes)
{
    float plain[parameterCount];
    juce::String error;
    // A doubled space between settings is accepted. Root=Eb is read as a choice text and gives
    // index 3 in the list C, C#, D, Eb.
    ASSERT_TRUE (plainValuesOf ("Root=Eb Feel=2 Voices=4  Chaos=0.3", plain, error)) << error;
    EXPECT_EQ (plain[ParameterIds::indexOf (ParameterIds::root)], 3.0f);
    EXPECT_EQ (plain[ParameterIds::indexOf (ParameterIds::feel)], 2.0f);
    EXPECT_EQ (plain[ParameterIds::indexOf (ParameterIds::voices)], 4.0f);
    EXPECT_FLOAT_EQ (plain[ParameterIds::indexOf (ParameterIds::chaos)], 0.3f);
    // Octave is absent from the settings, so it keeps its default of 5.
    EXPECT_EQ (plain[ParameterIds::indexOf (ParameterIds::octave)], 5.0f) << "unset controls take their defaults";

    const struct
    {
        const char* settings;
        const char* error;
    } mistakes[] = {
        { "Voices=6", "Voices=6 is out of range (1 ... 5)" },
        { "Voices=2.5", "Voices takes a whole number, not \"2.5\"" },
        { "Root=H", "Root has no choice \"H\" (choices: C, C#, D, Eb, E, F, F#, G, G#, A, Bb, B, or their index 0 ... 11)" },
        { "Feel=3", "Feel has no choice \"3\" (choices: 0.5x, 1x, 2x, or their index 0 ... 2)" },
        { "Chaos=lots", "Chaos takes a number, not \"lots\"" },
        { "Voice=2", "unknown parameter ID \"Voice\"" },
        { "Voices", "a setting takes ID=VALUE, not \"Voices\"" },
    };
    for (const auto& c : mistakes)
    {
        SCOPED_TRACE (c.settings);
        error.clear();
        EXPECT_FALSE (plainValuesOf (c.settings, plain, error));
        EXPECT_EQ (error, c.error);
    }
}

TEST (PresetLibrary, LoadingAPresetIsOneGesturePerChangedControlAndLeavesTempoAlone)
{
    TempFolder temp;
    Velisto_v3AudioProcessor source;
    setPlain (source, ParameterIds::voices, 4);
    setPlain (source, ParameterIds::chaos, 0.3f);
    setPlain (source, ParameterIds::tempo, 80);
    // The sub folder does not exist yet, so saving must create it.
    const auto file = temp.folder.getChildFile ("sub/My rounds.vstpreset");
    juce::String error;
    ASSERT_TRUE (PresetLibrary::savePresetFile (source, file, { "My rounds", {}, {} }, error)) << error;
    // The file lies one level down, so presetFilesIn searches subfolders.
    EXPECT_EQ (PresetLibrary::presetFilesIn (temp.folder), juce::Array<juce::File> { file });

    Velisto_v3AudioProcessor destination;
    setPlain (destination, ParameterIds::tempo, 120);
    // Chaos already matches the file and Tempo is not in it. Applying the preset therefore must
    // move Voices alone.
    setPlain (destination, ParameterIds::chaos, 0.3f); // already as the preset has it
    GestureLog log;
    // The listener is attached only around the apply, so the setPlain calls above are not counted.
    destination.addListener (&log);
    ASSERT_TRUE (PresetLibrary::applyPresetFile (destination.getParameters(), file, error)) << error;
    destination.removeListener (&log);

    const int voices = ParameterIds::indexOf (ParameterIds::voices);
    EXPECT_EQ (destination.readParameter (ParameterIds::voices), 4.0f);
    EXPECT_EQ (destination.readParameter (ParameterIds::tempo), 120.0f);
    // One begin, one change and one end, all on Voices: the unchanged Chaos and the absent Tempo
    // produce no gestures at all.
    EXPECT_EQ (log.begins, (std::map<int, int> { { voices, 1 } }));
    EXPECT_EQ (log.ends, (std::map<int, int> { { voices, 1 } }));
    EXPECT_EQ (log.changes, (std::map<int, int> { { voices, 1 } }));

    // The file leaves Tempo out, so that a host's preset browser, which
    // restores the state as it stands, leaves the session's tempo too.
    juce::MemoryBlock data, state;
    PresetInfo info;
    ASSERT_TRUE (file.loadFileAsData (data));
    ASSERT_TRUE (readPresetFile (data, state, info, error)) << error;
    EXPECT_EQ (info.name, "My rounds");
    Velisto_v3AudioProcessor viaHost;
    setPlain (viaHost, ParameterIds::tempo, 133);
    // This is the host's restore path, which loads the raw state. The tempo set just before, 133,
    // must survive it.
    viaHost.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (viaHost.readParameter (ParameterIds::tempo), 133.0f);
    EXPECT_EQ (viaHost.readParameter (ParameterIds::voices), 4.0f);
    EXPECT_FLOAT_EQ (viaHost.readParameter (ParameterIds::chaos), 0.3f);

    // A factory preset: every control as its settings say, the rest back to defaults.
    const auto& preset = factoryPresets[factoryPresetCount - 1];
    float plain[parameterCount];
    ASSERT_TRUE (plainValuesOf (preset.settings, plain, error)) << error;
    PresetLibrary::applyFactoryPreset (destination.getParameters(), preset);
    // Every parameter except Tempo must equal the parsed settings, and plainValuesOf fills the
    // unset ones with defaults. The tolerance allows for the round trip through the 0..1 range.
    for (int i = 0; i < parameterCount; ++i)
        if (parameterTable[i].id != ParameterIds::tempo)
            EXPECT_NEAR (destination.readParameter (parameterTable[i].id), plain[i], 1e-4f) << parameterTable[i].id;

    // A file that is not a preset changes nothing and says why.
    const auto bad = temp.folder.getChildFile ("bad.vstpreset");
    ASSERT_TRUE (bad.replaceWithText ("nothing here"));
    const auto before = stateOf (destination);
    EXPECT_FALSE (PresetLibrary::applyPresetFile (destination.getParameters(), bad, error));
    // The message is prefixed with the file's name.
    EXPECT_EQ (error, "bad.vstpreset: not a VST3 preset file");
    // A failed apply leaves the full state byte-identical.
    EXPECT_EQ (stateOf (destination), before);
}

TEST (StateBlob, PlainValuesReadAndOneEntryComesOutThroughAWrappersTrailingData)
{
    Velisto_v3AudioProcessor processor;
    setPlain (processor, ParameterIds::root, 7);
    auto state = stateOf (processor);
    // What the VST3 wrapper appends: its own data and a marker, after our blob.
    const char trailer[] = "\0\0\0\0\0\0\0\0somethingJUCEPrivateData";
    // sizeof includes the terminating nul, so the trailer ends with a zero byte.
    state.append (trailer, sizeof (trailer));
    float plain[parameterCount];
    // The parameter values are read from the front of the blob, and the appended trailer is
    // ignored.
    ASSERT_TRUE (plainValuesOfStateBlob (state.getData(), (int) state.getSize(), processor.getParameters().state.getType(), plain));
    EXPECT_EQ (plain[ParameterIds::indexOf (ParameterIds::root)], 7.0f);
    // Voices was never set, so its default of 2 is read back.
    EXPECT_EQ (plain[ParameterIds::indexOf (ParameterIds::voices)], 2.0f);
    // Four bytes cannot hold a state blob, so the read is refused.
    EXPECT_FALSE (plainValuesOfStateBlob ("VC2!", 4, processor.getParameters().state.getType(), plain));

    juce::MemoryBlock withoutRoot;
    // Only the root entry is removed. The check below confirms that the trailer is carried over
    // unchanged at the end.
    ASSERT_TRUE (stateWithoutParameter (state, ParameterIds::root, withoutRoot));
    EXPECT_EQ (juce::MemoryBlock (static_cast<const char*> (withoutRoot.getData()) + withoutRoot.getSize() - sizeof (trailer), sizeof (trailer)),
               juce::MemoryBlock (trailer, sizeof (trailer)))
        << "the wrapper's data stays after the blob";
    ASSERT_TRUE (plainValuesOfStateBlob (withoutRoot.getData(), (int) withoutRoot.getSize(), processor.getParameters().state.getType(), plain));
    // Without an entry, root reads as its default, 0.
    EXPECT_EQ (plain[ParameterIds::indexOf (ParameterIds::root)], 0.0f) << "gone, so read as its default";
    const auto xml = juce::AudioProcessor::getXmlFromBinary (withoutRoot.getData(), (int) withoutRoot.getSize());
    ASSERT_NE (xml, nullptr);
    // The rebuilt XML has exactly one child fewer than there are parameters.
    EXPECT_EQ (xml->getNumChildElements(), parameterCount - 1);
    // A short malformed block gives no XML to edit, so the removal fails.
    EXPECT_FALSE (stateWithoutParameter (juce::MemoryBlock ("VC2!\xff\xff\0\0<", 9), ParameterIds::root, withoutRoot));
}
