#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// The framework's synthesiser with its note handling and voice stealing exactly
// as they are, but without the locks it takes around them: only the audio
// thread ever touches the voices here, so the locks protect nothing and would
// still be a lock on the audio thread. The voice to steal is found in one
// pass over the voices, without a list of them, so no note start allocates
// either.
//
// It also keeps, bit by bit, which voices play a note, so that rendering,
// finding a free voice and stopping notes look at the sounding voices only:
// with a hundred voices mostly free, reading every one of them would cost
// more than the sound (and push the other instances' data out of the cache).
// And it keeps what the note handling asks of each voice (its note, channel,
// key and start count) in one small table: with every voice sounding, a note
// start that asked the voices themselves read a hundred objects scattered
// over the heap, several times over.
class VoicePool : public juce::Synthesiser
{
public:
    // Sizes the record of sounding voices: call after the voices are added,
    // off the audio thread.
    void reserveVoiceRecord();

    // Starts a note with its pan: a voice that was free takes it, one taken
    // from another note keeps the pan it had (NaN leaves every pan alone).
    void noteOn (int midiChannel, int midiNoteNumber, float velocity, float panOfAFreeVoice);
    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override
    {
        noteOn (midiChannel, midiNoteNumber, velocity, std::numeric_limits<float>::quiet_NaN());
    }
    void noteOff (int midiChannel, int midiNoteNumber, float velocity, bool allowTailOff) override;
    void allNotesOff (int midiChannel, bool allowTailOff) override;

    // Renders the voices over [startSample, startSample + numSamples). The
    // framework's render would take its lock and look for MIDI events; a block
    // without events renders exactly like this.
    void renderVoicesOnly (juce::AudioBuffer<float>& output, int startSample, int numSamples);

    // The framework's render with MIDI events (which may reach voices in ways
    // that pass this class by: the record of sounding voices is taken anew).
    void renderWithMidi (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi, int startSample, int numSamples);

protected:
    // The framework's render, without calling the voices that play no note:
    // a free voice renders nothing (it has given up its note). The sounding
    // ones render in the same order as before.
    void renderVoices (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

    juce::SynthesiserVoice* findFreeVoice (juce::SynthesiserSound* soundToPlay, int midiChannel, int midiNoteNumber,
                                           bool stealIfNoneAvailable) const override;
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

private:
    // Voice i plays a note exactly when bit i is set (kept so by every call
    // here that can change it).
    std::vector<uint64_t> sounding;

    // What the framework's note handling reads of voice i, as it is now (kept
    // so with the bits above).
    struct VoiceState
    {
        int note = -1;         // getCurrentlyPlayingNote()
        int channel = 0;       // what isPlayingChannel() answers true to, while it plays
        uint32_t started = 0;  // the start count wasStartedBefore() compares
        bool keyDown = false;  // isKeyDown()
        bool released = false; // isPlayingButReleased()
        // Stopped with a tail outside a render, and stopping it so again
        // before it renders changes nothing (SynthVoice::isTailingOff).
        bool tailing = false;
    };
    std::vector<VoiceState> states;
    // The framework's count of voice starts, which this class mirrors: every
    // start goes through noteOn here.
    uint32_t startCount = 0;
    // Whether every voice is a SynthVoice, which plays any sound there is
    // (SynthVoice::canPlaySound asks only that there is one): then no voice
    // need be asked whether it can, nor cast to find out what it is.
    bool voicesAreOurs = false;
    bool canPlay (int index, juce::SynthesiserSound* sound) const;
    // While the framework renders with MIDI events, which may stop notes
    // between parts of a block: a voice stopped there renders again in the
    // same block, before it takes its settings anew.
    bool renderingWithMidi = false;
    void refresh (int index) noexcept;
    void refreshAll() noexcept;
    int indexOf (const juce::SynthesiserVoice* voice) const noexcept;
    // Calls body (index) for every sounding voice, in order.
    template <typename Body> void forEachSounding (Body&& body);
};
