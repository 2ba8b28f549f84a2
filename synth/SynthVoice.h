#pragma once

#include "synth/Envelope.h"
#include "synth/RenditionCache.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <limits>
#include <utility>
#include <cstdint>

// A sample-playing voice. It plays the captured timbre resampled from the
// timbre's own note to the note it is asked for, looped at a point where the
// sound matches its own head (with a crossfade at every seam), at a fixed gain
// of 0.1, through an ADSR envelope and a constant-power pan. Velocity and
// pitch wheel have no effect.
//
// The resampled, looped sound of a note comes from a RenditionCache shared by
// all voices, so a note start costs nothing when another voice has played the
// same note of the same timbre before. Sounds too short for the cache (under
// eight samples) are looped here. After prepare nothing allocates.
class SynthVoice : public juce::SynthesiserVoice
{
public:
    SynthVoice() = default;
    explicit SynthVoice (RenditionCache& sharedCache) : cache (&sharedCache) { }
    ~SynthVoice() override;

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override { }
    void controllerMoved (int, int) override { }
    using juce::SynthesiserVoice::renderNextBlock;
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;

    // Sample rate for the envelope and gain, and scratch space for blocks of
    // up to maxBlockSize samples on outputChannels channels (unless a shared
    // scratch buffer is used, see useSharedScratch).
    void prepare (double sampleRate, int maxBlockSize, int outputChannels);

    // Voices render one after the other, so they can share one scratch buffer;
    // it must hold the output's channels and the longest block.
    void useSharedScratch (juce::AudioBuffer<float>& scratch) noexcept { sharedScratch = &scratch; }

    // The sound to play from the next note on, and the MIDI note at which it
    // sounds untransposed (negative: unknown, the voice stays silent). The
    // buffer is read when a note starts, so it must stay alive and unchanged
    // until the next setSource; `generation` must change whenever the content
    // does. A note already sounding keeps the sound it started with.
    void setSource (const juce::AudioBuffer<float>& newSource, int newRootNote, uint32_t generation) noexcept;
    // The same for a buffer that may differ from every earlier one and need not
    // outlive the call: the voice copies it (and may allocate doing so).
    void setSource (const juce::AudioBuffer<float>& newSource, int newRootNote);

    // Attack, decay and release in seconds, sustain level 0 ... 1. Takes
    // effect at once, also on a sounding note.
    void setEnvelope (float attack, float decay, float sustain, float release);

    // Envelope settings that the owner changes once per rendered block, for
    // all voices at once, after the block's notes have started and stopped
    // and before the block renders; `block` counts the blocks.
    struct EnvelopeSettings
    {
        float attack = 0.1f, decay = 0.1f, sustain = 1.0f, release = 0.1f;
        uint64_t block = 0;
    };
    // Makes the voice behave as if setEnvelope were called with `settings`
    // before every block: a sounding voice takes them when it renders a new
    // block, an idle one when its next note starts (until then an idle
    // envelope keeps settings without using them). Saves telling every idle
    // voice every block.
    void followEnvelope (const EnvelopeSettings* settings) noexcept { followed = settings; }

    // Whether stopping the note again with a tail, before the voice renders
    // its next block, would change nothing: its envelope is releasing and
    // follows shared settings. (A second stop works the release's slope out
    // anew from the level reached, but a voice that follows shared settings
    // takes them again at its next block, and the slope with them, before it
    // renders a sample.)
    bool isTailingOff() const noexcept { return followed != nullptr && adsr.isReleasing(); }

    // Makes the voice start every note with the sound `current` holds at that
    // moment, as if setSource were called with it whenever it changes: the
    // owner changes one value instead of telling every voice.
    void followSource (const RenditionCache::Source* current) noexcept { followedSource = current; }

    // Stereo position, -1 (left) ... +1 (right). Set before a note starts.
    float pan = 0.0f;

private:
    static constexpr int tinyCapacity = RenditionCache::minimumLength;
    static constexpr int tinyChannels = 8;

    void freeNote();
    void releaseRendition() noexcept;
    bool startTinyNote (int length, int semitones);
    void fillFromTiny (juce::AudioBuffer<float>& render, int numSamples);
    void makeTinySeam();

    // Where and how a block's samples go into the output.
    struct Mix
    {
        bool active = false, stereo = false, addLeft = false, addRight = false;
        float leftGain = 1.0f, rightGain = 0.0f;
        float* left = nullptr;
        float* right = nullptr;
    };
    Mix mixFor (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) const;
    // Mixes numSamples of the sound (a: left or mono, b: right) into the
    // output from sample `at` of the block on, taking as many envelope values.
    void mixRun (const Mix& mix, const float* a, const float* b, int at, int numSamples);
    void mixFromRendition (const Mix& mix, int numSamples);
    // Mixes a rendition that is not stored, working its samples out from the timbre.
    void mixWorkedOut (const Mix& mix, const RenditionCache::Stream& stream, int numSamples);

    static constexpr float voiceGain = 0.1f;
    // The pan gains (left, right) last worked out, and the pan they are for.
    mutable std::pair<float, float> panGains { 1.0f, 0.0f };
    mutable float gainsPan = std::numeric_limits<float>::quiet_NaN();
    juce::AudioBuffer<float>& scratchFor (int channels, int numSamples);

    RenditionCache* cache = nullptr;
    std::unique_ptr<RenditionCache> ownCache;

    Envelope adsr;
    Envelope::Parameters adsrParams { 0.1f, 0.1f, 1.0f, 0.1f };
    const EnvelopeSettings* followed = nullptr;
    uint64_t followedBlock = 0; // the block whose settings the voice has taken
    void takeFollowedEnvelope();
    // Whether adsrParams are these settings.
    bool holdsEnvelope (float attack, float decay, float sustain, float release) const noexcept;
    RenditionCache::Source source;
    const RenditionCache::Source* followedSource = nullptr;
    juce::AudioBuffer<float> ownSource;

    // The note's sound: a shared rendition, read segment by segment...
    int rendition = -1;
    int segment = 0, offset = 0;

    // ...or, for a very short sound, its own resampled copy and play buffer.
    bool tiny = false;
    int tinyLength = 0, tinyLoop = 0, tinyPosition = 0, tinyChannelCount = 0;
    std::array<float, tinyCapacity * tinyChannels> tinySound {}, tinyPlay {}, tinyNext {};

    juce::AudioBuffer<float> renderBuffer;
    juce::AudioBuffer<float>* sharedScratch = nullptr;
    juce::dsp::Gain<float> outputGain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthVoice)
};
