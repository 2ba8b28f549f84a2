#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The note display in words, for screen readers: "Listening" while no answer
// plays, "Answer playing: C4, E4, G4" (the sounding voices' notes, middle C
// is C4) while one does, "Answer playing" when their notes are not known.
juce::String describeNoteDisplay (bool answerPlaying, const std::vector<int>& soundingMidiNotes);

// An invisible stand-in for the note display in the accessibility tree: it
// lies over the display, draws nothing and takes no clicks, and gives screen
// readers its title and the description above as its value. It announces
// when the answer starts and stops.
class NoteDisplayDescription : public juce::Component
{
public:
    NoteDisplayDescription();

    // Message thread, from the editor's timer.
    void update (bool answerPlaying, const std::vector<int>& soundingMidiNotes);

    const juce::String& text() const noexcept { return description; }
    // What was announced last ("Answer playing" / "Answer stopped"), for tests.
    const juce::String& lastAnnouncement() const noexcept { return announced; }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::String description;
    juce::String announced;
    bool playing = false;
};
