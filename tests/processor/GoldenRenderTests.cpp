// Long renders whose output must stay bit-identical: any change to the audio
// path's cost must leave every sample as it was. The fingerprints were recorded
// from the straightforward implementation; set VELISTO_RECORD_GOLDEN=1 to record
// them anew (only when the sound is meant to change).
#include "tests/support/DirectProcessor.h"
#include "tools/host/Signals.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#ifndef VELISTO_GOLDEN_FILE
 #error "VELISTO_GOLDEN_FILE must name the fingerprint file"
#endif

namespace
{
struct Setting { const char* id; float value; };

struct GoldenCase
{
    std::string name;
    std::function<juce::AudioBuffer<float> (double rate)> input;
    double rate;
    int block;
    juce::int64 seed;
    double bpm;
    std::vector<Setting> settings;
};

void PrintTo (const GoldenCase& c, std::ostream* os) { *os << c.name; }

const Setting extremeSettings[] = {
    { "Feel", 2 }, { "TimeSignatureTop", 3 }, { "TimeSignatureBottom", 8 }, { "Rudiment", 19 }, { "Delay", 1 },
    { "Reps", 2 }, { "Root", 11 }, { "Octave", 2 }, { "Scale", 14 }, { "Chaos", 1 }, { "Range", 4 }, { "Offset", 0 },
    { "Attack", 0.3f }, { "Decay", 0.05f }, { "Sustain", 0.4f }, { "Release", 5 }, { "Pregain", 0.4f },
    { "Separation", 1 }, { "Mix", 0.8f }, { "Volume", 0.7f },
};

// The demo and stress phrases at both common rates, small, ordinary and
// oversized blocks, one and five voices, default and extreme settings.
void addPhraseCases (std::vector<GoldenCase>& cases)
{
    for (bool stress : { false, true })
        for (double rate : { 44100.0, 48000.0 })
            for (int block : { 64, 512, 4096 })
                for (int voices : { 1, 5 })
                    for (bool extreme : { false, true })
                    {
                        GoldenCase c;
                        c.name = std::string (stress ? "stress" : "demo") + "_" + std::to_string ((int) rate) + "_"
                               + std::to_string (block) + "_v" + std::to_string (voices) + (extreme ? "_extreme" : "_default");
                        c.input = [stress] (double r) { return stress ? Signals::stressPhrase (r, 2) : Signals::demoPhrase (r, 2); };
                        c.rate = rate;
                        c.block = block;
                        c.seed = 0x5eed + voices * 7 + block;
                        c.bpm = extreme ? 240.0 : 100.0;
                        c.settings.push_back ({ "Voices", (float) voices });
                        if (extreme)
                            c.settings.insert (c.settings.end(), std::begin (extremeSettings), std::end (extremeSettings));
                        cases.push_back (c);
                    }
}

// A high voice of changing notes answered far below it (and once far above),
// with short and long releases, mono and true stereo: every cycle captures
// a new timbre whose notes are long sounds, at small blocks and at 96 kHz.
void addHeadroomCases (std::vector<GoldenCase>& cases)
{
    struct Answer { const char* name; double bpm; float feel, top, octave, range; };
    const Answer answers[] = {
        { "low140", 140, 2, 4, 2, 2 },
        { "low999", 999, 2, 8, 2, 2 },
        { "wide100", 100, 1, 4, 2, 4 },
        { "high100", 100, 1, 4, 8, 4 },
    };
    for (const auto& answer : answers)
        for (bool trueStereo : { false, true })
            for (float release : { 0.05f, 5.0f })
                for (auto [rate, block] : { std::pair { 48000.0, 64 }, std::pair { 96000.0, 128 } })
                {
                    GoldenCase c;
                    c.name = std::string ("headroom_") + answer.name + (trueStereo ? "_stereo" : "_mono") + "_r"
                           + (release < 1 ? "short" : "long") + "_" + std::to_string ((int) rate) + "_" + std::to_string (block);
                    const bool high = std::string (answer.name) != "high100";
                    c.input = [trueStereo, high] (double r) {
                        const std::vector<double> notes = high ? std::vector<double> { 79, 81, 83 } : std::vector<double> { 43, 45, 47 };
                        return Signals::sungNotes (notes, 0.9, 0.12, 10.0, r, 2, trueStereo);
                    };
                    c.rate = rate;
                    c.block = block;
                    c.seed = 77 + block;
                    c.bpm = answer.bpm;
                    c.settings = { { "Voices", 5 }, { "Feel", answer.feel }, { "TimeSignatureTop", answer.top },
                                   { "Octave", answer.octave }, { "Range", answer.range }, { "Release", release } };
                    cases.push_back (c);
                }
}

std::vector<GoldenCase> goldenCases()
{
    std::vector<GoldenCase> cases;
    addPhraseCases (cases);
    addHeadroomCases (cases);
    return cases;
}

juce::String fingerprint (const GoldenCase& c)
{
    const auto input = c.input (c.rate);
    DirectProcessor direct (c.rate, c.block, 2);
    direct.processor.getEngine().setSequencerSeed (c.seed);
    direct.playHead.bpm = c.bpm;
    for (const auto& s : c.settings)
        direct.set (s.id, s.value);
    const auto output = direct.run (input);

    // FNV-1a over every sample's bytes, channel by channel.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*> (output.getReadPointer (ch));
        for (size_t i = 0; i < sizeof (float) * (size_t) output.getNumSamples(); ++i)
            hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    }
    return juce::String::toHexString ((juce::int64) hash);
}

std::map<std::string, std::string> readRecorded()
{
    std::map<std::string, std::string> recorded;
    juce::StringArray lines;
    juce::File (VELISTO_GOLDEN_FILE).readLines (lines);
    for (const auto& line : lines)
    {
        const auto parts = juce::StringArray::fromTokens (line, " ", "");
        if (parts.size() == 2)
            recorded[parts[0].toStdString()] = parts[1].toStdString();
    }
    return recorded;
}
}

namespace
{
bool recording() { return juce::SystemStats::getEnvironmentVariable ("VELISTO_RECORD_GOLDEN", {}) == "1"; }
}

// The recording holds exactly the cases there are (a case renamed or dropped,
// or a recording missing, shows here by name); VELISTO_RECORD_GOLDEN=1 makes
// it anew instead.
TEST (GoldenRenders, TheRecordingHoldsEveryCase)
{
    const auto cases = goldenCases();
    if (recording())
    {
        juce::String text;
        for (const auto& c : cases)
            text << c.name << " " << fingerprint (c) << "\n";
        ASSERT_TRUE (juce::File (VELISTO_GOLDEN_FILE).replaceWithText (text));
        GTEST_SKIP() << "recorded " << cases.size() << " fingerprints";
    }
    auto recorded = readRecorded();
    for (const auto& c : cases)
        EXPECT_EQ (recorded.erase (c.name), 1u) << "no recording of " << c.name << " in " << VELISTO_GOLDEN_FILE;
    for (const auto& [name, print] : recorded)
        ADD_FAILURE() << "a recording of no case: " << name;
}

// One case per render, so that a failure names its settings and CTest can
// run them side by side.
class GoldenRender : public ::testing::TestWithParam<GoldenCase> {};

TEST_P (GoldenRender, IsBitIdenticalToItsRecording)
{
    if (recording())
        GTEST_SKIP() << "recording";
    const auto& c = GetParam();
    const auto recorded = readRecorded();
    const auto found = recorded.find (c.name);
    ASSERT_NE (found, recorded.end()) << "no recording of " << c.name;
    EXPECT_EQ (fingerprint (c).toStdString(), found->second);
}

INSTANTIATE_TEST_SUITE_P (Renders, GoldenRender, ::testing::ValuesIn (goldenCases()),
                          [] (const ::testing::TestParamInfo<GoldenCase>& param) { return param.param.name; });
