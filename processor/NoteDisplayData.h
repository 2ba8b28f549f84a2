#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// What the audio thread publishes for the editor's note display: the note
// classes of the last step and a faded copy of the captured sound. The audio
// thread never waits here: the view is handed over with a try-lock and retried
// at the next block if the editor happens to be copying it.
class NoteDisplayData
{
public:
    static constexpr int numVoiceSlots = 5;

    NoteDisplayData();

    // Audio thread. Note classes are written before stepFired is raised.
    void setVoiceNoteClass (int slotIndex, int noteClass) noexcept;
    // The voice's MIDI note (its class too), for the display's spoken description.
    void setVoiceNote (int slotIndex, int midiNote) noexcept;
    void setTimbreNoteClass (int noteClass) noexcept;
    void raiseStepFired() noexcept;
    void clearStepFired() noexcept;

    // Audio thread: the view storage the timbre capture writes into, and the call
    // that publishes it (again) once it changed. Sized by prepareView, off the audio thread.
    void prepareView (int numChannels, int numSamples);
    juce::AudioBuffer<float>& viewForWriting() noexcept { return pendingView; }
    void markViewChanged() noexcept { viewChanged = true; }
    void publishViewIfChanged() noexcept;

    // Any thread.
    bool isStepFired() const noexcept { return stepFired.load(); }
    int getTimbreNoteClass() const noexcept { return timbreNoteClass.load(); }
    int getVoiceNoteClass (int slotIndex) const noexcept;
    int getVoiceNote (int slotIndex) const noexcept; // -1 when only its class is known

    // Message thread: a consistent copy of the last published view.
    void copyView (juce::AudioBuffer<float>& destination) const;

private:
    std::atomic<bool> stepFired { false };
    std::atomic<int> timbreNoteClass { -1 };
    std::array<std::atomic<int>, numVoiceSlots> voiceNoteClasses;
    std::array<std::atomic<int>, numVoiceSlots> voiceNotes;

    juce::AudioBuffer<float> pendingView;   // audio thread only
    bool viewChanged = false;               // audio thread only
    juce::AudioBuffer<float> publishedView; // guarded by viewLock
    int publishedSamples = 1;               // guarded by viewLock
    mutable juce::SpinLock viewLock;
};
