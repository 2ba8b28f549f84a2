/*
 * Turns the answer's playing state and sounding MIDI notes into words, and holds an invisible
 * accessibility component whose value is that text. Each update recomputes the text and raises a
 * value-changed event only when it differs. An announcement is posted only when the playing state
 * flips. The handler's value interface reads the current text back through text().
 */
#include "editor/NoteDisplayDescription.h"

juce::String describeNoteDisplay (bool answerPlaying, const std::vector<int>& soundingMidiNotes)
{
    if (! answerPlaying)
        return "Listening";
    // Spelled as the Root control spells the keys.
    static const char* const keys[] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B" };
    juce::StringArray names;
    for (const int note : soundingMidiNotes)
        if (note >= 0 && note < 128)
            names.add (keys[note % 12] + juce::String (note / 12 - 1));
    // With no notes, or with every note dropped, the bare phrase is used.
    return names.isEmpty() ? juce::String ("Answer playing") : "Answer playing: " + names.joinIntoString (", ");
}

// Starts as the idle text, so a first update with nothing playing raises no event.
NoteDisplayDescription::NoteDisplayDescription() : description ("Listening")
{
    setInterceptsMouseClicks (false, false);
    setTitle ("Note display");
    setDescription ("the captured sound drawn from the sung note to each voice's note while the answer plays");
}

void NoteDisplayDescription::update (bool answerPlaying, const std::vector<int>& soundingMidiNotes)
{
    const auto text = describeNoteDisplay (answerPlaying, soundingMidiNotes);
    if (text != description)
    {
        description = text;
        if (auto* handler = getAccessibilityHandler())
            handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
    }
    if (answerPlaying != playing)
    {
        playing = answerPlaying;
        // playing starts false, so nothing is announced until an answer first plays.
        announced = playing ? "Answer playing" : "Answer stopped";
        juce::AccessibilityHandler::postAnnouncement (announced, juce::AccessibilityHandler::AnnouncementPriority::medium);
    }
}

std::unique_ptr<juce::AccessibilityHandler> NoteDisplayDescription::createAccessibilityHandler()
{
    struct Value : juce::AccessibilityTextValueInterface
    {
        explicit Value (NoteDisplayDescription& ownerToRead) : owner (ownerToRead) { }
        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override { return owner.text(); }
        void setValueAsString (const juce::String&) override { }
        NoteDisplayDescription& owner;
    };
    // Image role with no actions; the read-only text value is its only interface.
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::image, juce::AccessibilityActions {},
        juce::AccessibilityHandler::Interfaces { std::make_unique<Value> (*this) });
}
