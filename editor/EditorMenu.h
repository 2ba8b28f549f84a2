#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/PresetLibrary.h"

class Velisto_v3AudioProcessor;

// The editor's right-click menu. Presets: the factory presets by category,
// the musician's own from their preset folder, "Save preset..." and "Load
// preset...". Loading changes the controls through the parameter tree, one
// host gesture per changed control, and nothing else: the answer plays on.
// The answer: "Save the answer as MIDI..." and "Forget the answer"; the same
// file is what a drag from the note display drops into a DAW.
class EditorMenu
{
public:
    // The app's menu also records (see SessionRecorder.h).
    EditorMenu (Velisto_v3AudioProcessor& processor, juce::File userFolder = PresetLibrary::userFolder());
    EditorMenu (Velisto_v3AudioProcessor& processor, juce::File userFolder, bool offersRecording);
    ~EditorMenu();

    // The menu as it stands now (the musician's folder is read each time).
    juce::PopupMenu build();

    // Shows the menu at the mouse and carries out the chosen item.
    void show (juce::Component& owner);

    // What the items do; the result of an item id from build().
    void perform (int itemId);

    void saveTo (const juce::File& file);
    void loadFrom (const juce::File& file);
    // False, saying why, when there is no answer yet or the file cannot be written.
    bool saveAnswerTo (const juce::File& file);
    // The answer written into a temporary file for a drag, or none when there is no answer yet.
    juce::File answerFileForDrag();
    // Records into "<base> input.wav" and "<base> output.wav"; false, saying why, when it cannot.
    bool startRecording (const juce::File& base);

    static constexpr int saveItem = 1, loadItem = 2, saveAnswerItem = 3, forgetAnswerItem = 4, recordItem = 5,
                         stopRecordingItem = 6, factoryItemBase = 100, userItemBase = 1000;

    // The last message shown to the musician (an error), for tests.
    juce::String lastMessage() const { return message; }

private:
    void tell (const juce::String& text);

    Velisto_v3AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    juce::File userFolder;
    bool offersRecording;
    juce::Array<juce::File> userFiles; // as listed by the last build()
    std::unique_ptr<juce::FileChooser> chooser;
    static juce::File lastAnswerFolder; // where the last answer was saved, for the next
    juce::String message;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
