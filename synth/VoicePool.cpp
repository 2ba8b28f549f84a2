#include "synth/VoicePool.h"
#include "synth/SynthVoice.h"

#include <algorithm>

namespace
{
// Index of the lowest set bit of a word that has one.
int lowestSetBit (uint64_t bits) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll (bits);
#else
    int index = 0;
    while ((bits & 1) == 0)
        bits >>= 1, ++index;
    return index;
#endif
}
}

void VoicePool::reserveVoiceRecord()
{
    sounding.assign (((size_t) voices.size() + 63) / 64, 0);
    states.assign ((size_t) voices.size(), {});
    voicesAreOurs = true;
    for (auto* voice : voices)
        voicesAreOurs = voicesAreOurs && dynamic_cast<SynthVoice*> (voice) != nullptr;
    refreshAll();
}

bool VoicePool::canPlay (int index, juce::SynthesiserSound* sound) const
{
    return voicesAreOurs ? sound != nullptr : voices.getUnchecked (index)->canPlaySound (sound);
}

int VoicePool::indexOf (const juce::SynthesiserVoice* voice) const noexcept
{
    // The list of pointers is small and contiguous: no voice is read.
    for (int i = 0; i < voices.size(); ++i)
        if (voices.getUnchecked (i) == voice)
            return i;
    return -1;
}

void VoicePool::refresh (int index) noexcept
{
    if (index < 0 || (size_t) index / 64 >= sounding.size())
        return;
    const uint64_t bit = uint64_t { 1 } << (index % 64);
    const auto* voice = voices.getUnchecked (index);
    const bool active = voice->isVoiceActive();
    if (active)
        sounding[(size_t) index / 64] |= bit;
    else
        sounding[(size_t) index / 64] &= ~bit;

    auto& state = states[(size_t) index];
    if (! active)
        state.tailing = false;
    state.note = voice->getCurrentlyPlayingNote();
    state.keyDown = voice->isKeyDown();
    state.released = active && ! (state.keyDown || voice->isSostenutoPedalDown() || voice->isSustainPedalDown());
}

void VoicePool::refreshAll() noexcept
{
    for (int i = 0; i < voices.size(); ++i)
        refresh (i);
}

template <typename Body> void VoicePool::forEachSounding (Body&& body)
{
    for (size_t word = 0; word < sounding.size(); ++word)
    {
        uint64_t bits = sounding[word];
        while (bits != 0)
        {
            const int index = (int) (word * 64) + lowestSetBit (bits);
            bits &= bits - 1;
            body (index);
        }
    }
}

void VoicePool::noteOn (int midiChannel, int midiNoteNumber, float velocity, float panOfAFreeVoice)
{
    for (auto* sound : sounds)
    {
        if (sound->appliesToNote (midiNoteNumber) && sound->appliesToChannel (midiChannel))
        {
            // A note still ringing on the same key and channel is stopped first.
            forEachSounding (
                [&] (int index)
                {
                    const auto& state = states[(size_t) index];
                    if (state.note == midiNoteNumber && state.channel == midiChannel)
                    {
                        stopVoice (voices.getUnchecked (index), 1.0f, true);
                        refresh (index);
                    }
                });

            auto* voice = findFreeVoice (sound, midiChannel, midiNoteNumber, isNoteStealingEnabled());
            if (voice != nullptr && ! voice->isVoiceActive() && ! std::isnan (panOfAFreeVoice))
                if (auto* synthVoice = dynamic_cast<SynthVoice*> (voice))
                    synthVoice->pan = panOfAFreeVoice;
            startVoice (voice, sound, midiChannel, midiNoteNumber, velocity);
            if (const int index = indexOf (voice); index >= 0 && (size_t) index < states.size())
            {
                // As the framework counts the start (only a real one).
                states[(size_t) index].channel = midiChannel;
                states[(size_t) index].started = ++startCount;
                states[(size_t) index].tailing = false;
                refresh (index);
            }
        }
    }
}

void VoicePool::noteOff (int midiChannel, int midiNoteNumber, float velocity, bool allowTailOff)
{
    juce::Synthesiser::noteOff (midiChannel, midiNoteNumber, velocity, allowTailOff);
    refreshAll();
}

void VoicePool::allNotesOff (int midiChannel, bool allowTailOff)
{
    // A free voice plays no channel, and stopping it would change nothing;
    // nor would stopping one again that is already tailing off (with every
    // note of a row stopped at each of its steps, that was most of the
    // voices, each read from memory at every step).
    const bool keepTails = allowTailOff && ! renderingWithMidi;
    forEachSounding (
        [&] (int index)
        {
            auto& state = states[(size_t) index];
            if (midiChannel > 0 && state.channel != midiChannel)
                return;
            if (keepTails && state.tailing)
                return;
            auto* voice = voices.getUnchecked (index);
            voice->stopNote (1.0f, allowTailOff);
            refresh (index);
            if (keepTails && voicesAreOurs)
            {
                const auto* synthVoice = static_cast<const SynthVoice*> (voice);
                state.tailing = synthVoice->isVoiceActive() && synthVoice->isTailingOff();
            }
        });
}

void VoicePool::renderVoicesOnly (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    if (output.getNumChannels() > 0)
        renderVoices (output, startSample, numSamples);
}

void VoicePool::renderWithMidi (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi, int startSample, int numSamples)
{
    renderingWithMidi = true;
    renderNextBlock (output, midi, startSample, numSamples);
    renderingWithMidi = false;
    refreshAll();
}

void VoicePool::renderVoices (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    forEachSounding (
        [&] (int index)
        {
            auto* voice = voices.getUnchecked (index);
            if (voice->getCurrentlyPlayingNote() >= 0)
                voice->renderNextBlock (output, startSample, numSamples);
            // Rendering changes nothing of a SynthVoice's state but whether
            // it still sounds: one that does needs no new reading.
            if (! voicesAreOurs || ! voice->isVoiceActive())
                refresh (index);
        });
}

juce::SynthesiserVoice* VoicePool::findFreeVoice (juce::SynthesiserSound* soundToPlay, int midiChannel, int midiNoteNumber,
                                                  bool stealIfNoneAvailable) const
{
    // The first voice in order that plays no note: the first clear bit.
    for (size_t word = 0; word < sounding.size(); ++word)
    {
        uint64_t free = ~sounding[word];
        while (free != 0)
        {
            const int index = (int) (word * 64) + lowestSetBit (free);
            free &= free - 1;
            if (index >= voices.size())
                break;
            if (canPlay (index, soundToPlay))
                return voices.getUnchecked (index);
        }
    }

    if (stealIfNoneAvailable)
        return findVoiceToSteal (soundToPlay, midiChannel, midiNoteNumber);

    return nullptr;
}

juce::SynthesiserVoice* VoicePool::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int, int midiNoteNumber) const
{
    // The framework's heuristics, read from the table of the voices' states:
    // reuse the oldest notes first, and protect the lowest and highest held
    // notes unless they are already released.
    const int count = std::min (voices.size(), (int) states.size());
    int low = -1, top = -1;
    for (int i = 0; i < count; ++i)
    {
        if (canPlay (i, soundToPlay) && ! states[(size_t) i].released)
        {
            const int note = states[(size_t) i].note;
            if (low < 0 || note < states[(size_t) low].note)
                low = i;
            if (top < 0 || note > states[(size_t) top].note)
                top = i;
        }
    }
    if (top == low)
        top = -1;

    // The framework sorts the candidates oldest first and takes the first
    // that passes each test in turn: one on the same key, then one released,
    // then one whose key is up, then any but the protected two. Every
    // candidate is sounding and so has a start count of its own, so the
    // first in that order that passes a test is the oldest that passes it:
    // one pass finds all four, where the sort cost a few microseconds at
    // every note start once all the voices sound.
    int sameKey = -1, released = -1, keyUp = -1, unprotected = -1;
    const auto keepOldest = [this] (int& oldest, int i) noexcept
    {
        if (oldest < 0 || states[(size_t) i].started < states[(size_t) oldest].started)
            oldest = i;
    };
    for (int i = 0; i < count; ++i)
    {
        if (! canPlay (i, soundToPlay))
            continue;
        const auto& state = states[(size_t) i];
        if (state.note == midiNoteNumber)
            keepOldest (sameKey, i);
        if (i == low || i == top)
            continue;
        if (state.released)
            keepOldest (released, i);
        if (! state.keyDown)
            keepOldest (keyUp, i);
        keepOldest (unprotected, i);
    }

    for (int chosen : { sameKey, released, keyUp, unprotected, top, low })
        if (chosen >= 0)
            return voices.getUnchecked (chosen);
    return nullptr;
}
