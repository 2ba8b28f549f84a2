#include "synth/VoicePool.h"

#include <algorithm>

void VoicePool::reserveStealList()
{
    stealCandidates.reserve ((size_t) voices.size());
}

void VoicePool::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    for (auto* sound : sounds)
    {
        if (sound->appliesToNote (midiNoteNumber) && sound->appliesToChannel (midiChannel))
        {
            // A note still ringing on the same key and channel is stopped first.
            for (auto* voice : voices)
                if (voice->getCurrentlyPlayingNote() == midiNoteNumber && voice->isPlayingChannel (midiChannel))
                    stopVoice (voice, 1.0f, true);

            startVoice (findFreeVoice (sound, midiChannel, midiNoteNumber, isNoteStealingEnabled()),
                        sound, midiChannel, midiNoteNumber, velocity);
        }
    }
}

void VoicePool::allNotesOff (int midiChannel, bool allowTailOff)
{
    for (auto* voice : voices)
        if (midiChannel <= 0 || voice->isPlayingChannel (midiChannel))
            voice->stopNote (1.0f, allowTailOff);
}

void VoicePool::renderVoicesOnly (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    if (output.getNumChannels() > 0)
        renderVoices (output, startSample, numSamples);
}

void VoicePool::renderVoices (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    for (auto* voice : voices)
        if (voice->getCurrentlyPlayingNote() >= 0)
            voice->renderNextBlock (output, startSample, numSamples);
}

juce::SynthesiserVoice* VoicePool::findFreeVoice (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                                  int midiNoteNumber, bool stealIfNoneAvailable) const
{
    for (auto* voice : voices)
        if ((! voice->isVoiceActive()) && voice->canPlaySound (soundToPlay))
            return voice;

    if (stealIfNoneAvailable)
        return findVoiceToSteal (soundToPlay, midiChannel, midiNoteNumber);

    return nullptr;
}

juce::SynthesiserVoice* VoicePool::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int,
                                                     int midiNoteNumber) const
{
    // The framework's heuristics: reuse the oldest notes first, and protect the
    // lowest and highest held notes unless they are already released.
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    stealCandidates.clear();
    const auto startedEarlier = [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) noexcept {
        return a->wasStartedBefore (*b);
    };

    for (auto* voice : voices)
    {
        if (voice->canPlaySound (soundToPlay))
        {
            stealCandidates.push_back (voice);

            if (! voice->isPlayingButReleased())
            {
                const auto note = voice->getCurrentlyPlayingNote();
                if (low == nullptr || note < low->getCurrentlyPlayingNote())
                    low = voice;
                if (top == nullptr || note > top->getCurrentlyPlayingNote())
                    top = voice;
            }
        }
    }

    // Oldest first. Every candidate is sounding and so has its own start
    // count: the order is unique, and one sort gives what sorting after each
    // addition would.
    std::sort (stealCandidates.begin(), stealCandidates.end(), startedEarlier);

    if (top == low)
        top = nullptr;

    for (auto* voice : stealCandidates)
        if (voice->getCurrentlyPlayingNote() == midiNoteNumber)
            return voice;

    for (auto* voice : stealCandidates)
        if (voice != low && voice != top && voice->isPlayingButReleased())
            return voice;

    for (auto* voice : stealCandidates)
        if (voice != low && voice != top && ! voice->isKeyDown())
            return voice;

    for (auto* voice : stealCandidates)
        if (voice != low && voice != top)
            return voice;

    return top != nullptr ? top : low;
}
