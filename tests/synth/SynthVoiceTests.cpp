#include "synth/SoundTransforms.h"
#include "synth/SynthSound.h"
#include "synth/SynthVoice.h"
#include "synth/VoicePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int soundLength = 3072;
constexpr int rootNote = 60;
constexpr float voiceGain = 0.1f;

// Always before any loop point: the search starts at 40 % of the transposed
// sound, and the shortest sound used here (an octave up) has 1536 samples.
constexpr int beforeAnyLoop = 600;

juce::AudioBuffer<float> noiseSound (int numChannels, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    juce::AudioBuffer<float> sound (numChannels, soundLength);
    for (int c = 0; c < numChannels; ++c)
        for (int t = 0; t < soundLength; ++t)
            sound.setSample (c, t, dist (rng));
    return sound;
}

// One voice in a synthesiser, as the processor runs it: notes go through the
// synthesiser, which assigns and frees the voice.
class VoiceRig
{
public:
    explicit VoiceRig (int outputChannels, int maxBlock = 512)
        : channels (outputChannels)
    {
        voice = new SynthVoice();
        synth.addVoice (voice);
        synth.addSound (new SynthSound());
        synth.setCurrentPlaybackSampleRate (sampleRate);
        voice->prepare (sampleRate, maxBlock, outputChannels);
        // No attack and full sustain: the envelope is exactly 1 from the
        // first sample, so the output is the sound times the fixed gain.
        voice->setEnvelope (0.0f, 0.1f, 1.0f, 0.1f);
    }

    // Renders numSamples in blocks of blockSize and returns what came out.
    juce::AudioBuffer<float> render (int numSamples, int blockSize = 512)
    {
        juce::AudioBuffer<float> out (channels, numSamples);
        out.clear();
        juce::MidiBuffer noMidi;
        for (int start = 0; start < numSamples; start += blockSize)
            synth.renderNextBlock (out, noMidi, start, std::min (blockSize, numSamples - start));
        return out;
    }

    juce::Synthesiser synth;
    SynthVoice* voice = nullptr; // owned by synth
    int channels;
};

float peak (const juce::AudioBuffer<float>& buffer)
{
    float p = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        p = std::max (p, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
    return p;
}

// ---------------------------------------------------------------------------

struct PitchCase
{
    int semitones;
    // Index into the captured sound that output sample j must reproduce
    // exactly, or -1 where it lies halfway between source samples j/2 and j/2+1.
    int (*sourceIndex) (int j);
};

std::ostream& operator<< (std::ostream& os, const PitchCase& c) { return os << c.semitones << " semitones"; }

class VoicePitchTest : public ::testing::TestWithParam<PitchCase> {};

// On a mono output the voice adds 0.1 x its sound, resampled to the note:
// at the root note the captured samples themselves, an octave up every second
// one, an octave down each one followed by the mean of it and the next.
TEST_P (VoicePitchTest, PlaysTheSoundAtTheNotesPitch)
{
    const auto& c = GetParam();
    const auto sound = noiseSound (1, 1);
    VoiceRig rig (1);
    rig.voice->setSource (sound, rootNote);

    rig.synth.noteOn (1, rootNote + c.semitones, 1.0f);
    const auto out = rig.render (beforeAnyLoop, 128);

    const float* in = sound.getReadPointer (0);
    for (int j = 0; j < beforeAnyLoop; ++j)
    {
        const int i = c.sourceIndex (j);
        const float expected = i >= 0 ? in[i] : 0.5f * (in[j / 2] + in[j / 2 + 1]);
        ASSERT_NEAR (out.getSample (0, j), voiceGain * expected, 1e-6f) << "sample " << j;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Notes, VoicePitchTest,
    ::testing::Values (
        PitchCase { 0, [] (int j) { return j; } },
        PitchCase { 12, [] (int j) { return 2 * j; } },
        PitchCase { -12, [] (int j) { return j % 2 == 0 ? j / 2 : -1; } }));

// The whole captured sound plays through to its loop point and then keeps
// looping: rendered in odd-sized blocks so that loop seams fall inside blocks,
// the output repeats with the loop period once the first seam's crossfade has
// been played (from 3072 - loop point on).
TEST (SynthVoiceTest, LoopsTheSoundAcrossBlocks)
{
    const auto sound = noiseSound (1, 2);
    const float* channels[1] = { sound.getReadPointer (0) };
    const int loop = findLoopPoint (channels, 1, soundLength);

    VoiceRig rig (1);
    rig.voice->setSource (sound, rootNote);
    rig.synth.noteOn (1, rootNote, 1.0f);
    const int total = 6 * soundLength;
    const auto out = rig.render (total, 37);

    for (int t = 0; t < loop; ++t)
        ASSERT_EQ (out.getSample (0, t), voiceGain * channels[0][t]) << "sample " << t;

    for (int t = soundLength - loop; t + loop < total; ++t)
        ASSERT_EQ (out.getSample (0, t + loop), out.getSample (0, t)) << "sample " << t;
}

// ---------------------------------------------------------------------------

struct PanCase
{
    float pan;
    float left, right;
};

std::ostream& operator<< (std::ostream& os, const PanCase& c) { return os << "pan " << c.pan; }

class VoicePanTest : public ::testing::TestWithParam<PanCase> {};

TEST_P (VoicePanTest, SplitsAMonoSoundWithConstantPower)
{
    const auto& c = GetParam();
    const auto sound = noiseSound (1, 3);
    VoiceRig rig (2);
    rig.voice->setSource (sound, rootNote);
    rig.voice->pan = c.pan;

    rig.synth.noteOn (1, rootNote, 1.0f);
    const auto out = rig.render (256);

    for (int t = 0; t < 256; ++t)
    {
        const float dry = voiceGain * sound.getSample (0, t);
        ASSERT_NEAR (out.getSample (0, t), dry * c.left, 1e-6f) << "left, sample " << t;
        ASSERT_NEAR (out.getSample (1, t), dry * c.right, 1e-6f) << "right, sample " << t;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Positions, VoicePanTest,
    ::testing::Values (
        PanCase { -1.0f, 1.0f, 0.0f },
        PanCase { 0.0f, 0.70710677f, 0.70710677f },
        PanCase { 1.0f, 0.0f, 1.0f },
        PanCase { -0.5f, 0.9238795f, 0.38268343f }));

TEST (SynthVoiceTest, StereoSoundKeepsItsChannelsApart)
{
    const auto sound = noiseSound (2, 4);
    VoiceRig rig (2);
    rig.voice->setSource (sound, rootNote);
    rig.synth.noteOn (1, rootNote, 1.0f);
    const auto out = rig.render (256);

    const float centre = 0.70710677f;
    for (int t = 0; t < 256; ++t)
    {
        ASSERT_NEAR (out.getSample (0, t), voiceGain * centre * sound.getSample (0, t), 1e-6f);
        ASSERT_NEAR (out.getSample (1, t), voiceGain * centre * sound.getSample (1, t), 1e-6f);
    }
}

TEST (SynthVoiceTest, MonoOutputIgnoresPan)
{
    const auto sound = noiseSound (2, 5);
    VoiceRig rig (1);
    rig.voice->setSource (sound, rootNote);
    rig.voice->pan = 1.0f;
    rig.synth.noteOn (1, rootNote, 1.0f);
    const auto out = rig.render (256);

    for (int t = 0; t < 256; ++t)
        ASSERT_EQ (out.getSample (0, t), voiceGain * sound.getSample (0, t));
}

TEST (SynthVoiceTest, VelocityDoesNotChangeTheLevel)
{
    const auto sound = noiseSound (1, 6);
    std::vector<juce::AudioBuffer<float>> outputs;
    for (float velocity : { 1.0f, 0.5f, 0.05f })
    {
        VoiceRig rig (2);
        rig.voice->setSource (sound, rootNote);
        rig.synth.noteOn (1, rootNote + 5, velocity);
        outputs.push_back (rig.render (2048));
    }

    for (size_t k = 1; k < outputs.size(); ++k)
        for (int c = 0; c < 2; ++c)
            for (int t = 0; t < 2048; ++t)
                ASSERT_EQ (outputs[k].getSample (c, t), outputs[0].getSample (c, t));
}

// ---------------------------------------------------------------------------

// Before any timbre exists (or with a timbre of unknown pitch) a note has
// nothing to play: the voice stays silent and gives the note up at once
// instead of staying busy until something stops it.
TEST (SynthVoiceTest, VoiceWithoutSoundIsSilentAndFree)
{
    for (bool withUnpitchedSound : { false, true })
    {
        VoiceRig rig (2);
        const auto unpitched = noiseSound (1, 7);
        if (withUnpitchedSound)
            rig.voice->setSource (unpitched, -1);

        rig.synth.noteOn (1, 64, 1.0f);
        EXPECT_FALSE (rig.voice->isVoiceActive());
        EXPECT_EQ (peak (rig.render (1024)), 0.0f);
        EXPECT_FALSE (rig.voice->isVoiceActive());

        // Once a sound arrives the next note plays.
        const auto sound = noiseSound (1, 8);
        rig.voice->setSource (sound, 60);
        rig.synth.noteOn (1, 64, 1.0f);
        EXPECT_TRUE (rig.voice->isVoiceActive());
        EXPECT_GT (peak (rig.render (512)), 0.0f);
    }
}

TEST (SynthVoiceTest, NewSourceWaitsForTheNextNote)
{
    const auto first = noiseSound (1, 9);
    VoiceRig rig (1);
    rig.voice->setSource (first, rootNote);
    rig.synth.noteOn (1, rootNote, 1.0f);
    rig.render (100);

    juce::AudioBuffer<float> louder (first);
    louder.applyGain (4.0f);
    rig.voice->setSource (louder, rootNote);
    const auto out = rig.render (100);

    for (int t = 0; t < 100; ++t)
        ASSERT_EQ (out.getSample (0, t), voiceGain * first.getSample (0, 100 + t));
}

struct StopCase
{
    const char* name;
    bool allowTailOff;
    float release;
    bool activeAfterStop;
};

std::ostream& operator<< (std::ostream& os, const StopCase& c) { return os << c.name; }

class VoiceStopTest : public ::testing::TestWithParam<StopCase> {};

// With tail-off and a release time the voice fades out and frees itself once
// the envelope is done; without tail-off, or with no release time, it is free
// at once and adds nothing more. A constant sound makes the envelope visible
// directly in the output.
TEST_P (VoiceStopTest, StopsAsAsked)
{
    const auto& c = GetParam();
    juce::AudioBuffer<float> constant (1, soundLength);
    for (int t = 0; t < soundLength; ++t)
        constant.setSample (0, t, 0.5f);
    const float sustained = voiceGain * 0.5f * 0.70710677f;

    VoiceRig rig (2);
    rig.voice->setEnvelope (0.0f, 0.1f, 1.0f, c.release);
    rig.voice->setSource (constant, rootNote);
    rig.synth.noteOn (1, rootNote, 1.0f);
    const auto playing = rig.render (512);
    ASSERT_NEAR (playing.getSample (0, 511), sustained, 1e-6f);

    rig.synth.noteOff (1, rootNote, 1.0f, c.allowTailOff);
    EXPECT_EQ (rig.voice->isVoiceActive(), c.activeAfterStop);

    if (c.activeAfterStop)
    {
        // 10 ms of release at 44.1 kHz is 441 samples: halfway down after
        // about 220, silent before the end of the 512-sample block, and the
        // voice is free once that block is rendered.
        const auto tail = rig.render (512);
        EXPECT_NEAR (tail.getSample (0, 220) / sustained, 0.5f, 0.02f);
        EXPECT_EQ (tail.getSample (0, 500), 0.0f);
        EXPECT_FALSE (rig.voice->isVoiceActive());
    }

    EXPECT_EQ (peak (rig.render (512)), 0.0f);
}

// Voices that follow shared envelope settings, rendered by the pool that
// skips free voices and steals from its own table of their states, against
// the framework's synthesiser whose voices are all told the settings before
// every block: the same notes, stolen voices, stops
// (the pool's stop of a note already tailing off is none) and settings
// changes (sustain 0 among them, which ends a release the moment a sounding
// envelope is told again), on three channels, give the same samples.
TEST (SynthVoiceTest, FollowingSharedSettingsSoundsLikeBeingToldEveryBlock)
{
    const auto sound = noiseSound (2, 31);
    constexpr int voiceCount = 4;
    juce::Synthesiser toldEveryBlock;
    VoicePool following;
    SynthVoice::EnvelopeSettings settings;
    std::vector<SynthVoice*> told;
    for (int i = 0; i < voiceCount; ++i)
    {
        auto* a = new SynthVoice();
        auto* b = new SynthVoice();
        toldEveryBlock.addVoice (a);
        following.addVoice (b);
        told.push_back (a);
        b->followEnvelope (&settings);
        for (auto* v : { a, b })
        {
            v->prepare (sampleRate, 256, 2);
            v->setSource (sound, rootNote, 1);
            v->pan = -0.6f + 0.4f * (float) i;
        }
    }
    for (auto* synth : { (juce::Synthesiser*) &toldEveryBlock, (juce::Synthesiser*) &following })
    {
        synth->addSound (new SynthSound());
        synth->setCurrentPlaybackSampleRate (sampleRate);
    }
    following.reserveVoiceRecord();

    std::mt19937 rng (4);
    const float times[] = { 0.0f, 0.001f, 0.01f, 0.05f };
    const float levels[] = { 0.0f, 0.3f, 1.0f };
    juce::AudioBuffer<float> expected (2, 256), actual (2, 256);
    for (int block = 0; block < 3000; ++block)
    {
        const int action = (int) (rng() % 8);
        const int note = rootNote - 12 + (int) (rng() % 25);
        const int channel = 1 + (int) (rng() % 3);
        for (auto* synth : { (juce::Synthesiser*) &toldEveryBlock, (juce::Synthesiser*) &following })
        {
            if (action < 3)
                synth->noteOn (channel, note, 1.0f);
            else if (action < 5)
                synth->noteOff (channel, note, 1.0f, true);
            else if (action == 5 && block % 3 == 0)
                synth->allNotesOff (channel, true); // often again on notes still tailing off
        }

        // As the processor does: a block's notes first, then its settings.
        if (rng() % 6 == 0)
        {
            settings.attack = times[rng() % 4];
            settings.decay = times[rng() % 4];
            settings.sustain = levels[rng() % 3];
            settings.release = times[rng() % 4];
        }
        for (auto* v : told)
            v->setEnvelope (settings.attack, settings.decay, settings.sustain, settings.release);
        ++settings.block;
        const int n = 1 + (int) (rng() % 256);
        expected.clear();
        actual.clear();
        juce::MidiBuffer noMidi;
        toldEveryBlock.renderNextBlock (expected, noMidi, 0, n);
        following.renderVoicesOnly (actual, 0, n);
        for (int c = 0; c < 2; ++c)
            for (int t = 0; t < n; ++t)
                ASSERT_EQ (expected.getSample (c, t), actual.getSample (c, t))
                    << "block " << block << ", channel " << c << ", sample " << t;
    }
}

// Sustain moved while a note is held: the voice's envelope holds the level
// that sounds, so its release starts from there, with no step. (The
// framework's envelope, applied to a whole held block at once, scales the
// block by the new level but keeps the old one for its release: lowered from
// 0.8 to 0.2, its release would start back at 0.8, four times louder.)
// Raised above a note still decaying, the note goes to the new level at once,
// and its release starts from that.
TEST (SynthVoiceTest, ReleaseStartsFromTheLevelThatSoundsAfterSustainMoves)
{
    struct Move { const char* name; float decay, sustainBefore, sustainAfter; int heldBefore; };
    const Move moves[] = { { "lowered while held", 0.05f, 0.8f, 0.2f, 11025 },
                           { "raised above a decaying note", 1.0f, 0.3f, 0.9f, 22050 } };
    for (const auto& move : moves)
    {
        SCOPED_TRACE (move.name);
        juce::AudioBuffer<float> constant (1, soundLength);
        for (int t = 0; t < soundLength; ++t)
            constant.setSample (0, t, 1.0f); // the output is then 0.1 x the envelope
        SynthVoice::EnvelopeSettings settings { 0.01f, move.decay, move.sustainBefore, 0.1f, 0 };
        VoicePool synth;
        auto* voice = new SynthVoice();
        synth.addVoice (voice);
        synth.addSound (new SynthSound());
        synth.setCurrentPlaybackSampleRate (sampleRate);
        synth.reserveVoiceRecord();
        voice->prepare (sampleRate, 64, 1);
        voice->followEnvelope (&settings);
        voice->setSource (constant, rootNote, 1);

        std::vector<float> out;
        juce::AudioBuffer<float> block (1, 64);
        auto render = [&] (int samples) {
            for (int done = 0; done < samples; done += 64)
            {
                ++settings.block; // as the output stage does before every block
                block.clear();
                synth.renderVoicesOnly (block, 0, 64);
                out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + 64);
            }
        };
        synth.noteOn (1, rootNote, 1.0f);
        render (move.heldBefore);
        settings.sustain = move.sustainAfter;
        render (4410);
        const float held = out.back();
        EXPECT_NEAR (held, voiceGain * move.sustainAfter, 1e-6f);
        const size_t releasedFrom = out.size();
        synth.noteOff (1, rootNote, 1.0f, true);
        render (6400);

        // The release starts a step below the held level and falls to nothing
        // within its 0.1 s, never rising.
        const float step = voiceGain * move.sustainAfter / (0.1f * (float) sampleRate);
        EXPECT_LE (out[releasedFrom], held);
        EXPECT_GE (out[releasedFrom], held - 2.0f * step);
        for (size_t t = releasedFrom + 1; t < out.size(); ++t)
            ASSERT_LE (out[t], out[t - 1]) << "sample " << t - releasedFrom << " of the release";
        EXPECT_EQ (out[releasedFrom + 4500], 0.0f);
    }

    // What the framework's block envelope would do instead.
    juce::ADSR framework;
    framework.setSampleRate (sampleRate);
    framework.setParameters ({ 0.01f, 0.05f, 0.8f, 0.1f });
    framework.noteOn();
    juce::AudioBuffer<float> ones (1, 64);
    auto applyToOnes = [&] {
        for (int t = 0; t < 64; ++t)
            ones.setSample (0, t, 1.0f);
        framework.applyEnvelopeToBuffer (ones, 0, 64);
    };
    for (int done = 0; done < 11025; done += 64)
        applyToOnes();
    framework.setParameters ({ 0.01f, 0.05f, 0.2f, 0.1f });
    applyToOnes();
    EXPECT_FLOAT_EQ (ones.getSample (0, 63), 0.2f); // the held block sounds at the new level...
    framework.noteOff();
    EXPECT_GT (framework.getNextSample(), 0.79f);    // ...but its release starts from the old one
}

// A deep note starts before its loop point is known: it plays its opening
// straight from the timbre and goes on from the rendition once its loop point
// is found. The samples are those of a note whose rendition was complete
// before it started, whether the blocks' work finds the loop point, or the
// voice has it found when it reaches it, and whether the stream is then
// stored or, with no room for it, worked out from the timbre as it plays.
TEST (SynthVoiceTest, NoteOnAPendingRenditionSoundsLikeOneReadyBeforehand)
{
    struct Mode { const char* name; bool blocksWork; size_t arenaFloats; };
    const Mode modes[] = { { "blocks' work", true, 1 << 21 }, { "voice's need", false, 1 << 21 },
                           { "no room to store", true, 0 } };
    for (int channels : { 1, 2 })
        for (const auto& mode : modes)
        {
            SCOPED_TRACE (std::string ("channels ") + std::to_string (channels) + ", " + mode.name);
            const auto sound = noiseSound (channels, 41);
            RenditionCache ready, pending;
            RenditionCache::Limits limits;
            limits.arenaFloats = 1 << 21;
            limits.longestSound = soundLength * 16;
            limits.sampleRate = sampleRate;
            ready.prepare (limits);
            limits.arenaFloats = mode.arenaFloats;
            pending.prepare (limits);
            const RenditionCache::Source source { &sound, rootNote, 1 };
            const int note = rootNote - 30;
            const int prepared = ready.acquire (source, note);
            ready.advance (1 << 24); // all of it is due
            ready.release (prepared);
            ASSERT_TRUE (ready.isCached (1, note));

            juce::Synthesiser synthA, synthB; // own the voices
            auto* a = new SynthVoice (ready);
            auto* b = new SynthVoice (pending);
            synthA.addVoice (a);
            synthB.addVoice (b);
            for (auto* synth : { &synthA, &synthB })
            {
                synth->addSound (new SynthSound());
                synth->setCurrentPlaybackSampleRate (sampleRate);
            }
            for (auto* v : { a, b })
            {
                v->prepare (sampleRate, 512, 2);
                v->setEnvelope (0.0f, 0.1f, 1.0f, 0.1f);
                v->setSource (sound, rootNote, 1);
                v->pan = 0.3f;
            }
            synthA.noteOn (1, note, 1.0f);
            synthB.noteOn (1, note, 1.0f);
            ASSERT_TRUE (ready.stream (0).isStored());
            ASSERT_TRUE (pending.stream (0).isPending());
            const int earliest = pending.stream (0).earliestLoop;

            std::mt19937 rng (3);
            juce::AudioBuffer<float> outA (2, 512), outB (2, 512);
            juce::MidiBuffer noMidi;
            for (int done = 0; done < 120000;)
            {
                const int n = 1 + (int) (rng() % 512);
                if (mode.blocksWork)
                    pending.advance (n);
                outA.clear();
                outB.clear();
                synthA.renderNextBlock (outA, noMidi, 0, n);
                synthB.renderNextBlock (outB, noMidi, 0, n);
                for (int c = 0; c < 2; ++c)
                    for (int t = 0; t < n; ++t)
                        ASSERT_EQ (outA.getSample (c, t), outB.getSample (c, t)) << "sample " << done + t;
                done += n;
                // Left to the voice, the loop point is found exactly when it
                // would otherwise play past the earliest one there can be.
                if (! mode.blocksWork)
                {
                    ASSERT_EQ (pending.stream (0).isPending(), done <= earliest) << "after " << done;
                }
            }
            EXPECT_EQ (pending.stream (0).isStored(), mode.blocksWork && mode.arenaFloats > 0);
            // The blocks' work found it in time: the voice never had to.
            EXPECT_EQ (pending.counters.late, mode.blocksWork ? 0 : 1);
        }
}

INSTANTIATE_TEST_SUITE_P (
    Modes, VoiceStopTest,
    ::testing::Values (
        StopCase { "TailOff", true, 0.01f, true },
        StopCase { "NoTailOff", false, 0.01f, false },
        StopCase { "TailOffWithoutRelease", true, 0.0f, false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
