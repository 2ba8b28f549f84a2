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
    refreshAll();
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
    if (voices.getUnchecked (index)->isVoiceActive())
        sounding[(size_t) index / 64] |= bit;
    else
        sounding[(size_t) index / 64] &= ~bit;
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
                    auto* voice = voices.getUnchecked (index);
                    if (voice->getCurrentlyPlayingNote() == midiNoteNumber && voice->isPlayingChannel (midiChannel))
                    {
                        stopVoice (voice, 1.0f, true);
                        refresh (index);
                    }
                });

            auto* voice = findFreeVoice (sound, midiChannel, midiNoteNumber, isNoteStealingEnabled());
            if (voice != nullptr && ! voice->isVoiceActive() && ! std::isnan (panOfAFreeVoice))
                if (auto* synthVoice = dynamic_cast<SynthVoice*> (voice))
                    synthVoice->pan = panOfAFreeVoice;
            startVoice (voice, sound, midiChannel, midiNoteNumber, velocity);
            refresh (indexOf (voice));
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
    // A free voice plays no channel, and stopping it would change nothing.
    forEachSounding (
        [&] (int index)
        {
            auto* voice = voices.getUnchecked (index);
            if (midiChannel <= 0 || voice->isPlayingChannel (midiChannel))
            {
                voice->stopNote (1.0f, allowTailOff);
                refresh (index);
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
    renderNextBlock (output, midi, startSample, numSamples);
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
            auto* voice = voices.getUnchecked (index);
            if (voice->canPlaySound (soundToPlay))
                return voice;
        }
    }

    if (stealIfNoneAvailable)
        return findVoiceToSteal (soundToPlay, midiChannel, midiNoteNumber);

    return nullptr;
}

juce::SynthesiserVoice* VoicePool::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int, int midiNoteNumber) const
{
    // The framework's heuristics: reuse the oldest notes first, and protect the
    // lowest and highest held notes unless they are already released.
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;
    for (auto* voice : voices)
    {
        if (voice->canPlaySound (soundToPlay) && ! voice->isPlayingButReleased())
        {
            const auto note = voice->getCurrentlyPlayingNote();
            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;
            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }
    if (top == low)
        top = nullptr;

    // The framework sorts the candidates oldest first and takes the first
    // that passes each test in turn: one on the same key, then one released,
    // then one whose key is up, then any but the protected two. Every
    // candidate is sounding and so has a start count of its own, so the
    // first in that order that passes a test is the oldest that passes it:
    // one pass finds all four, where the sort cost a few microseconds at
    // every note start once all the voices sound.
    juce::SynthesiserVoice* sameKey = nullptr;
    juce::SynthesiserVoice* released = nullptr;
    juce::SynthesiserVoice* keyUp = nullptr;
    juce::SynthesiserVoice* unprotected = nullptr;
    const auto keepOldest = [] (juce::SynthesiserVoice*& oldest, juce::SynthesiserVoice* voice) noexcept
    {
        if (oldest == nullptr || voice->wasStartedBefore (*oldest))
            oldest = voice;
    };
    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay))
            continue;
        if (voice->getCurrentlyPlayingNote() == midiNoteNumber)
            keepOldest (sameKey, voice);
        if (voice == low || voice == top)
            continue;
        if (voice->isPlayingButReleased())
            keepOldest (released, voice);
        if (! voice->isKeyDown())
            keepOldest (keyUp, voice);
        keepOldest (unprotected, voice);
    }

    for (auto* chosen : { sameKey, released, keyUp, unprotected })
        if (chosen != nullptr)
            return chosen;
    return top != nullptr ? top : low;
}
