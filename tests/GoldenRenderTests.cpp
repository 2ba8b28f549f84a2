// Long renders whose output must stay bit-identical: any change to the audio
// path's cost must leave every sample as it was. The fingerprints were recorded
// from the straightforward implementation; set VELISTO_RECORD_GOLDEN=1 to record
// them anew (only when the sound is meant to change).
#include "tests/support/DirectProcessor.h"
#include "tools/host/Signals.h"

#include <gtest/gtest.h>

#include <map>

#ifndef VELISTO_GOLDEN_FILE
 #error "VELISTO_GOLDEN_FILE must name the fingerprint file"
#endif

namespace
{
// A parameter id and the value the extreme cases set on it after the voice count.
struct Setting { const char* id; float value; };

// One render setup; its name is the key under which its fingerprint is stored and looked up.
struct GoldenCase
{
    std::string name;
    bool stress;
    double rate;
    int block;
    int voices;
    bool extreme;
};

const Setting extremeSettings[] = {
    { "Feel", 2 }, { "TimeSignatureTop", 3 }, { "TimeSignatureBottom", 8 }, { "Rudiment", 19 }, { "Delay", 1 },
    { "Reps", 2 }, { "Root", 11 }, { "Octave", 2 }, { "Scale", 14 }, { "Chaos", 1 }, { "Range", 4 }, { "Offset", 0 },
    { "Attack", 0.3f }, { "Decay", 0.05f }, { "Sustain", 0.4f }, { "Release", 5 }, { "Pregain", 0.4f },
    { "Separation", 1 }, { "Mix", 0.8f }, { "Volume", 0.7f },
};

// Builds 2 × 2 × 3 × 2 × 2 = 48 cases; every field appears in the name, so names are unique, e.g.
// stress at 48000 Hz, block 512, 5 voices, extreme gives "stress_48000_512_v5_extreme".
std::vector<GoldenCase> goldenCases()
{
    std::vector<GoldenCase> cases;
    for (bool stress : { false, true })
        for (double rate : { 44100.0, 48000.0 })
            for (int block : { 64, 512, 4096 })
                for (int voices : { 1, 5 })
                    for (bool extreme : { false, true })
                    {
                        GoldenCase c { {}, stress, rate, block, voices, extreme };
                        c.name = std::string (stress ? "stress" : "demo") + "_" + std::to_string ((int) rate) + "_"
                               + std::to_string (block) + "_v" + std::to_string (voices) + (extreme ? "_extreme" : "_default");
                        cases.push_back (c);
                    }
    return cases;
}

juce::String fingerprint (const GoldenCase& c)
{
    const auto input = c.stress ? Signals::stressPhrase (c.rate, 2) : Signals::demoPhrase (c.rate, 2);
    DirectProcessor direct (c.rate, c.block, 2);
    // The seed differs per voice count and block size: 5 voices at block 512 adds 35 + 512.
    direct.processor.setSequencerSeed (0x5eed + c.voices * 7 + c.block);
    // Extreme cases also run the host tempo at 240 instead of 100.
    direct.playHead.bpm = c.extreme ? 240.0 : 100.0;
    direct.set ("Voices", (float) c.voices);
    if (c.extreme)
        for (const auto& s : extremeSettings)
            direct.set (s.id, s.value);
    const auto output = direct.run (input);

    // FNV-1a over every sample's bytes, channel by channel.
    uint64_t hash = 0xcbf29ce484222325ull;
    // Hashing the raw bytes rather than comparing values with a tolerance makes any bit change
    // count, including the sign of zero.
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*> (output.getReadPointer (ch));
        for (size_t i = 0; i < sizeof (float) * (size_t) output.getNumSamples(); ++i)
            hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    }
    // The hash is passed as a signed 64-bit value, so the text is its hex digits as the recording
    // stores them.
    return juce::String::toHexString ((juce::int64) hash);
}

std::map<std::string, std::string> readRecorded()
{
    std::map<std::string, std::string> recorded;
    juce::StringArray lines;
    juce::File (VELISTO_GOLDEN_FILE).readLines (lines);
    for (const auto& line : lines)
    {
        // Lines that do not split into exactly a name and a fingerprint are skipped; a repeated
        // name keeps its last fingerprint.
        const auto parts = juce::StringArray::fromTokens (line, " ", "");
        if (parts.size() == 2)
            recorded[parts[0].toStdString()] = parts[1].toStdString();
    }
    return recorded;
}
}

TEST (GoldenRenders, EveryLongRenderIsBitIdenticalToItsRecording)
{
    const auto cases = goldenCases();
    // Recording replaces the whole file and then skips, so nothing is compared in that run.
    if (juce::SystemStats::getEnvironmentVariable ("VELISTO_RECORD_GOLDEN", {}) == "1")
    {
        juce::String text;
        for (const auto& c : cases)
            text << c.name << " " << fingerprint (c) << "\n";
        ASSERT_TRUE (juce::File (VELISTO_GOLDEN_FILE).replaceWithText (text));
        GTEST_SKIP() << "recorded " << cases.size() << " fingerprints";
    }

    const auto recorded = readRecorded();
    // An unreadable file gives an empty map, and a file from a different set of cases gives
    // another count; both stop here.
    ASSERT_EQ (recorded.size(), cases.size()) << "no recording at " << VELISTO_GOLDEN_FILE;
    for (const auto& c : cases)
    {
        const auto found = recorded.find (c.name);
        ASSERT_NE (found, recorded.end()) << c.name;
        // EXPECT rather than ASSERT, so every differing case is reported in one run.
        EXPECT_EQ (fingerprint (c).toStdString(), found->second) << c.name;
    }
}
