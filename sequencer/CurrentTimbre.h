#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "sequencer/TimbreCapture.h"

#include <atomic>
#include <cstdint>

// The timbre the voices play: the last sound cut from the input, its note, and
// a generation number that changes with every cut, so that what was made from
// an older one (a rendition, a display) can tell. It is the one owner of the cut
// sound; the voices' renditions take their own copies of it.
class CurrentTimbre
{
public:
    // Sizes both buffers, so that no cut ever allocates on the audio thread.
    explicit CurrentTimbre (int numChannels);

    // Cuts a new timbre from the cycle's recording. When the recorder has none
    // to give, returns false and everything stays as it was.
    bool takeFrom (const CaptureRecorder& recorder);
    // Every block: the recorder makes its cut, once whole, into the spare
    // buffer a piece at a time (CaptureRecorder::captureAhead), so that
    // takeFrom then only swaps the buffers.
    void captureAhead (CaptureRecorder& recorder, int numSamples)
    {
        recorder.captureAhead (next.getArrayOfWritePointers(), numSamples);
    }
    // Whether the whole next cut is made there: takeFrom will then take it
    // as it stands, as generation() + 1.
    bool isNextReady (const CaptureRecorder& recorder) const { return recorder.hasCapturedAhead (next.getArrayOfReadPointers()); }
    const juce::AudioBuffer<float>& nextSound() const noexcept { return next; }

    const juce::AudioBuffer<float>& sound() const noexcept { return current; }
    // The note it was heard as, -1 before the first cut; any thread may ask.
    int note() const noexcept { return rootNote.load (std::memory_order_relaxed); }
    uint32_t generation() const noexcept { return generationNumber; }

private:
    juce::AudioBuffer<float> current;
    // A cut is made here first, so a failed one changes nothing. Renditions of
    // the old timbre still being worked on read their own copy of it, so the
    // new one takes its place by a swap of the two buffers (no copy).
    juce::AudioBuffer<float> next;
    std::atomic<int> rootNote { -1 };
    uint32_t generationNumber = 0;
};
