// The editor's preset menu: a right-click on the window opens it, it lists the
// factory presets by category and the musician's own files, and its items
// load and save presets.
#include "editor/PluginEditor.h"
#include "editor/EditorMenu.h"
#include "tests/support/DirectProcessor.h"
#include "tools/host/Signals.h"
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::createTempFile ("velisto-preset-menu");
};

// The texts of a menu's items, and of their submenus' items after a "/".
juce::StringArray itemTexts (const juce::PopupMenu& menu, const juce::String& prefix = {})
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator || item.isSectionHeader)
            continue;
        texts.add (prefix + item.text + (item.isEnabled ? "" : " (disabled)"));
        if (item.subMenu != nullptr)
            texts.addArray (itemTexts (*item.subMenu, prefix + item.text + "/"));
    }
    return texts;
}

int popupMenusOnScreen()
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* handler = desktop.getComponent (i)->getAccessibilityHandler())
            count += handler->getRole() == juce::AccessibilityRole::popupMenu ? 1 : 0;
    return count;
}
} // namespace

TEST (EditorMenu, ListsFactoryPresetsByCategoryAndTheMusiciansOwnFiles)
{
    TempFolder temp;
    Velisto_v3AudioProcessor processor;
    EditorMenu menu (processor, temp.folder);

    juce::StringArray expected;
    for (int c = 0; c < factoryPresetCategoryCount; ++c)
    {
        expected.add (factoryPresetCategories[c]);
        for (int p = 0; p < factoryPresetCount; ++p)
            if (juce::String (factoryPresets[p].category) == factoryPresetCategories[c])
                expected.add (juce::String (factoryPresetCategories[c]) + "/" + factoryPresets[p].name);
    }
    auto withNone = expected;
    const juce::StringArray answerItems { juce::String::fromUTF8 ("Save the answer as MIDI\xe2\x80\xa6"), "Forget the answer" };
    withNone.addArray ({ "My presets (disabled)", juce::String::fromUTF8 ("Save preset\xe2\x80\xa6"),
                         juce::String::fromUTF8 ("Load preset\xe2\x80\xa6") });
    withNone.addArray (answerItems);
    EXPECT_EQ (itemTexts (menu.build()).joinIntoString ("\n"), withNone.joinIntoString ("\n"));

    // Saved through the menu, a preset is listed under "My presets" and loads from there.
    processor.getParameters().getParameter (ParameterIds::octave)->setValueNotifyingHost (0.0f);
    menu.saveTo (temp.folder.getChildFile ("Low answer.vstpreset"));
    menu.saveTo (temp.folder.getChildFile ("10 voices.vstpreset"));
    auto withOwn = expected;
    withOwn.addArray ({ "My presets", "My presets/10 voices", "My presets/Low answer",
                        juce::String::fromUTF8 ("Save preset\xe2\x80\xa6"), juce::String::fromUTF8 ("Load preset\xe2\x80\xa6") });
    withOwn.addArray (answerItems);
    EXPECT_EQ (itemTexts (menu.build()).joinIntoString ("\n"), withOwn.joinIntoString ("\n"));

    processor.getParameters().getParameter (ParameterIds::octave)->setValueNotifyingHost (1.0f);
    menu.perform (EditorMenu::userItemBase + 1);
    EXPECT_EQ (processor.readParameter (ParameterIds::octave), 2.0f);
    EXPECT_TRUE (menu.lastMessage().isEmpty()) << menu.lastMessage();

    // A factory item sets its preset's controls.
    const auto& preset = factoryPresets[0];
    float plain[parameterCount];
    juce::String error;
    ASSERT_TRUE (plainValuesOf (preset.settings, plain, error));
    menu.perform (EditorMenu::factoryItemBase);
    for (int i = 0; i < parameterCount; ++i)
        if (parameterTable[i].id != ParameterIds::tempo)
            EXPECT_NEAR (processor.readParameter (parameterTable[i].id), plain[i], 1e-4f) << parameterTable[i].id;

    // A preset that cannot be saved says so.
    ASSERT_TRUE (temp.folder.getChildFile ("file").replaceWithText ("x"));
    menu.saveTo (temp.folder.getChildFile ("file/inside.vstpreset"));
    EXPECT_TRUE (menu.lastMessage().startsWith ("The preset was not saved: cannot write")) << menu.lastMessage();
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
}

TEST (EditorMenu, ARightClickOnTheWindowOpensItAndALeftClickDoesNot)
{
    Velisto_v3AudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);

    // The number of menus on the screen once it is `expected`, or after two seconds.
    auto menusWithin = [] (int expected) {
        for (int i = 0; i < 200 && popupMenusOnScreen() != expected; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return popupMenusOnScreen();
    };
    // A real click, through the window's peer, on the note display.
    const juce::Point<float> noteDisplay { 567.0f, 146.0f };
    ASSERT_EQ (editor->getComponentAt (noteDisplay.roundToInt()), editor.get()) << "the note display passes clicks to the window";
    auto click = [&] (juce::ModifierKeys button) {
        const auto now = juce::Time::getMillisecondCounter();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, noteDisplay, button, 0.0f, 0.0f, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, noteDisplay, juce::ModifierKeys(), 0.0f, 0.0f,
                                now + 20);
    };

    click (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (menusWithin (1), 0);
    click (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (menusWithin (1), 1);
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_EQ (menusWithin (0), 0);
}

// The answer through the menu: nothing to save before Velisto has played,
// said plainly; a MIDI file with the notes it played once it has; an
// unwritable place said; "Forget the answer" empties it. A drag writes the
// same file.
TEST (EditorMenu, SavesTheAnswerAsMidiOnceThereIsOneAndForgetsIt)
{
    TempFolder temp;
    DirectProcessor direct (44100.0, 512);
    EditorMenu menu (direct.processor, temp.folder);

    EXPECT_FALSE (menu.saveAnswerTo (temp.folder.getChildFile ("empty.mid")));
    EXPECT_EQ (menu.lastMessage(), "Velisto has played no notes yet: there is no answer to save.");
    EXPECT_FALSE (temp.folder.getChildFile ("empty.mid").exists());
    EXPECT_EQ (menu.answerFileForDrag(), juce::File());
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();

    direct.run (Signals::demoPhrase (44100.0, 1));
    const auto played = direct.processor.collectAnswer().notes().size();
    ASSERT_GT (played, 0u);
    const auto file = temp.folder.getChildFile ("answer.mid");
    ASSERT_TRUE (menu.saveAnswerTo (file)) << menu.lastMessage();
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    size_t noteOns = 0;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (auto* event : *midi.getTrack (t))
            noteOns += event->message.isNoteOn() ? 1 : 0;
    EXPECT_EQ (noteOns, played);

    const auto dragged = menu.answerFileForDrag();
    ASSERT_TRUE (dragged.existsAsFile());
    EXPECT_TRUE (dragged.hasFileExtension ("mid"));
    juce::MemoryBlock a, b;
    ASSERT_TRUE (file.loadFileAsData (a));
    ASSERT_TRUE (dragged.loadFileAsData (b));
    EXPECT_EQ (a, b);

    ASSERT_TRUE (temp.folder.getChildFile ("plain").replaceWithText ("x"));
    EXPECT_FALSE (menu.saveAnswerTo (temp.folder.getChildFile ("plain/answer.mid")));
    EXPECT_TRUE (menu.lastMessage().startsWith ("The answer was not saved: cannot write")) << menu.lastMessage();

    menu.perform (EditorMenu::forgetAnswerItem);
    EXPECT_TRUE (direct.processor.collectAnswer().isEmpty());
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
}

// The app's menu also records: "Record…" starts both files beside the name
// chosen, the item then shows the time recorded and stops it.
TEST (EditorMenu, TheAppsMenuRecordsTheInputAndTheOutputAndStops)
{
    TempFolder temp;
    DirectProcessor direct (44100.0, 512);
    EditorMenu menu (direct.processor, temp.folder, true);
    auto lastItem = [&] { return itemTexts (menu.build())[itemTexts (menu.build()).size() - 1]; };
    EXPECT_EQ (lastItem(), juce::String::fromUTF8 ("Record\xe2\x80\xa6"));

    ASSERT_TRUE (menu.startRecording (temp.folder.getChildFile ("Take 1.wav"))) << menu.lastMessage();
    // Two seconds at ten times real time (the writer keeps two seconds in hand).
    juce::AudioBuffer<float> twoSeconds (1, 2 * 44100);
    twoSeconds.copyFrom (0, 0, Signals::demoPhrase (44100.0, 1), 0, 0, 2 * 44100);
    direct.run (twoSeconds, [] (int) { std::this_thread::sleep_for (std::chrono::microseconds (1161)); });
    EXPECT_NEAR (direct.processor.getRecorder().secondsRecorded(), 2.0, 1e-9);
    EXPECT_EQ (lastItem(), "Stop recording (0:02)");
    menu.perform (EditorMenu::stopRecordingItem);
    EXPECT_FALSE (direct.processor.getRecorder().isRecording());
    EXPECT_EQ (lastItem(), juce::String::fromUTF8 ("Record\xe2\x80\xa6"));
    for (const auto* name : { "Take 1 input.wav", "Take 1 output.wav" })
    {
        SCOPED_TRACE (name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::FileInputStream (temp.folder.getChildFile (name)), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_GT (reader->lengthInSamples, 0);
    }

    // Nothing running: the recording does not start, and the menu says why.
    Velisto_v3AudioProcessor unprepared;
    EditorMenu idle (unprepared, temp.folder, true);
    EXPECT_FALSE (idle.startRecording (temp.folder.getChildFile ("Take 2.wav")));
    EXPECT_EQ (idle.lastMessage(), "The recording did not start: no audio is running.");
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();

    // The plug-in's menu has no recording.
    EditorMenu plugInMenu (direct.processor, temp.folder, false);
    EXPECT_FALSE (itemTexts (plugInMenu.build()).joinIntoString ("|").contains ("Record"));
}
