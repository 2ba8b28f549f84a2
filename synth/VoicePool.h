#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The framework's synthesiser with its note handling and voice stealing exactly
// as they are, but without the locks it takes around them: only the audio
// thread ever touches the voices here, so the locks protect nothing and would
// still be a lock on the audio thread. The steal list is sized up front, so
// no note start allocates either.
class VoicePool : public juce::Synthesiser
{
public:
    // Call after the voices are added, off the audio thread.
    void reserveStealList();

    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;
    void allNotesOff (int midiChannel, bool allowTailOff) override;

    // Renders the voices over [startSample, startSample + numSamples). The
    // framework's render would take its lock and look for MIDI events; a block
    // without events renders exactly like this.
    void renderVoicesOnly (juce::AudioBuffer<float>& output, int startSample, int numSamples);

protected:
    // The framework's render, without calling the voices that play no note:
    // a free voice renders nothing (it has given up its note), and with a
    // hundred voices mostly free the calls would cost more than the sound.
    // The sounding ones render in the same order as before.
    void renderVoices (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

    juce::SynthesiserVoice* findFreeVoice (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                           int midiNoteNumber, bool stealIfNoneAvailable) const override;
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

private:
    mutable std::vector<juce::SynthesiserVoice*> stealCandidates;
};
