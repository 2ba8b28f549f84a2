/*
 * Keeps the note display's state that crosses threads: per-slot note and note-class atomics that
 * the audio thread stores and any thread loads, plus a two-buffer view of the captured sound. The
 * audio thread writes into pendingView and marks it changed, and publishViewIfChanged copies it
 * into publishedView under a try-lock. copyView takes the same lock on the message thread to copy
 * the published samples out. prepareView must size both buffers before the audio thread writes.
 */
#include "processor/NoteDisplayData.h"

NoteDisplayData::NoteDisplayData()
{
    // -1 means no class and no note known yet, the same value the getters return for an index out
    // of range.
    for (auto& noteClass : voiceNoteClasses)
        noteClass.store (-1);
    for (auto& note : voiceNotes)
        note.store (-1);
    // Until the first capture the view is two channels of one silent sample.
    prepareView (2, 1);
}

void NoteDisplayData::setVoiceNoteClass (int slotIndex, int noteClass) noexcept
{
    if (slotIndex >= 0 && slotIndex < numVoiceSlots)
    {
        // The note is cleared before the class is stored, so getVoiceNote reads -1 whenever only a
        // class is known.
        voiceNotes[(size_t) slotIndex].store (-1);
        voiceNoteClasses[(size_t) slotIndex].store (noteClass);
    }
}

void NoteDisplayData::setVoiceNote (int slotIndex, int midiNote) noexcept
{
    if (slotIndex >= 0 && slotIndex < numVoiceSlots)
    {
        voiceNotes[(size_t) slotIndex].store (midiNote);
        // The class follows from the note: MIDI 61 gives 61 % 12 = 1.
        voiceNoteClasses[(size_t) slotIndex].store (midiNote % 12);
    }
}

int NoteDisplayData::getVoiceNote (int slotIndex) const noexcept
{
    return (slotIndex >= 0 && slotIndex < numVoiceSlots) ? voiceNotes[(size_t) slotIndex].load() : -1;
}

void NoteDisplayData::setTimbreNoteClass (int noteClass) noexcept
{
    timbreNoteClass.store (noteClass);
}
void NoteDisplayData::raiseStepFired() noexcept
{
    stepFired.exchange (true);
}
void NoteDisplayData::clearStepFired() noexcept
{
    stepFired.exchange (false);
}

int NoteDisplayData::getVoiceNoteClass (int slotIndex) const noexcept
{
    return (slotIndex >= 0 && slotIndex < numVoiceSlots) ? voiceNoteClasses[(size_t) slotIndex].load() : -1;
}

void NoteDisplayData::prepareView (int numChannels, int numSamples)
{
    const juce::SpinLock::ScopedLockType lock (viewLock);
    // Only the first call (the constructor's, while pendingView has no samples) clears both
    // buffers and sets publishedSamples; later calls keep existing content and clear any added
    // space.
    const bool firstTime = pendingView.getNumSamples() == 0;
    pendingView.setSize (numChannels, numSamples, true, true, false);
    publishedView.setSize (numChannels, numSamples, true, true, false);
    if (firstTime)
    {
        pendingView.clear();
        publishedView.clear();
        publishedSamples = numSamples;
    }
}

void NoteDisplayData::publishViewIfChanged() noexcept
{
    if (! viewChanged)
        return;
    // viewChanged stays true on a failed try, so the audio thread never blocks and the next block
    // retries.
    if (! viewLock.tryEnter())
        return; // the editor is copying; try again next block

    // Copies only the overlap of the two buffers' sizes.
    const int channels = std::min (pendingView.getNumChannels(), publishedView.getNumChannels());
    const int samples = std::min (pendingView.getNumSamples(), publishedView.getNumSamples());
    for (int ch = 0; ch < channels; ++ch)
        publishedView.copyFrom (ch, 0, pendingView, ch, 0, samples);
    publishedSamples = samples;
    viewChanged = false;
    viewLock.exit();
}

void NoteDisplayData::copyView (juce::AudioBuffer<float>& destination) const
{
    const juce::SpinLock::ScopedLockType lock (viewLock);
    // destination takes the published channel count but only publishedSamples samples, reusing its
    // storage where it can.
    destination.setSize (publishedView.getNumChannels(), publishedSamples, false, false, true);
    for (int ch = 0; ch < publishedView.getNumChannels(); ++ch)
        destination.copyFrom (ch, 0, publishedView, ch, 0, publishedSamples);
}
