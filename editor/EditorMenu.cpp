/*
 * Builds and carries out the editor's context menu. build() reads the factory tables and the
 * user's preset folder into a PopupMenu whose item ids encode the action: fixed ids for the
 * commands, factoryItemBase plus a factory index, and userItemBase plus an index into the files
 * listed by that build. show() runs the menu asynchronously and passes the chosen id to perform().
 * perform() either acts at once or opens a FileChooser whose callback sends the result to saveTo,
 * saveAnswerTo, startRecording or loadFrom. A shared flag cleared by the destructor stops late
 * callbacks, and tell() reports failures.
 */
#include "editor/EditorMenu.h"

#include "processor/AnswerMidiFile.h"
#include "processor/PluginProcessor.h"

// Shared by all menus for the program's lifetime, so any menu offers the folder of the last answer
// saved from any of them.
juce::File EditorMenu::lastAnswerFolder;

// Recording is offered only when the processor runs as the standalone app.
EditorMenu::EditorMenu (Velisto_v3AudioProcessor& processorToUse, juce::File folder)
    : EditorMenu (processorToUse, std::move (folder), processorToUse.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
{
}

EditorMenu::EditorMenu (Velisto_v3AudioProcessor& processorToUse, juce::File folder, bool recordingOffered)
    : processor (processorToUse), parameters (processorToUse.getParameters()), userFolder (std::move (folder)),
      offersRecording (recordingOffered)
{
}

// Asynchronous callbacks hold only a weak pointer to this flag. Setting it to false here makes any
// callback that arrives later return without touching this object.
EditorMenu::~EditorMenu()
{
    *alive = false;
}

juce::PopupMenu EditorMenu::build()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Factory presets");
    for (int c = 0; c < factoryPresetCategoryCount; ++c)
    {
        juce::PopupMenu category;
        // Presets are grouped by comparing each preset's category text with the category name, so
        // each category lists its presets in table order.
        for (int p = 0; p < factoryPresetCount; ++p)
            if (juce::String (factoryPresets[p].category) == factoryPresetCategories[c])
                category.addItem (factoryItemBase + p, factoryPresets[p].name);
        menu.addSubMenu (factoryPresetCategories[c], category);
    }

    // The folder is read again on each build, and the list is kept so that perform() can map a
    // user item id back to its file.
    userFiles = PresetLibrary::presetFilesIn (userFolder);
    juce::PopupMenu own;
    for (int i = 0; i < userFiles.size(); ++i)
        own.addItem (userItemBase + i, userFiles[i].getFileNameWithoutExtension());
    // The submenu is shown disabled when the folder holds no presets.
    menu.addSubMenu ("My presets", own, ! userFiles.isEmpty());

    menu.addSeparator();
    menu.addItem (saveItem, juce::String::fromUTF8 ("Save preset\xe2\x80\xa6"));
    menu.addItem (loadItem, juce::String::fromUTF8 ("Load preset\xe2\x80\xa6"));
    menu.addSeparator();
    menu.addItem (saveAnswerItem, juce::String::fromUTF8 ("Save the answer as MIDI\xe2\x80\xa6"));
    menu.addItem (forgetAnswerItem, "Forget the answer");
    if (offersRecording)
    {
        menu.addSeparator();
        auto& recorder = processor.getRecorder();
        if (recorder.isRecording())
        {
            // Elapsed time as minutes and two-digit seconds: 125 seconds shows as 2:05.
            const int seconds = (int) recorder.secondsRecorded();
            menu.addItem (stopRecordingItem, juce::String::formatted ("Stop recording (%d:%02d)", seconds / 60, seconds % 60));
        }
        else
        {
            menu.addItem (recordItem, juce::String::fromUTF8 ("Record\xe2\x80\xa6"));
        }
    }
    return menu;
}

void EditorMenu::show (juce::Component& owner)
{
    build().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&owner).withMousePosition(),
                           [this, weak = std::weak_ptr<bool> (alive)] (int itemId)
                           {
                               // Id 0 means the menu was dismissed without a choice.
                               if (auto stillHere = weak.lock(); stillHere != nullptr && *stillHere && itemId != 0)
                                   perform (itemId);
                           });
}

void EditorMenu::perform (int itemId)
{
    // The preset choosers open in the user's preset folder when it exists, and in the home folder
    // otherwise.
    const auto folderToOffer
        = userFolder.isDirectory() ? userFolder : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // One callback serves every chooser. The item id captured here picks the action, and an empty
    // result means the chooser was cancelled. Saved files are given their extension, so a name
    // typed without one still ends in .vstpreset or .mid. The last branch, loading, is reached
    // only from the load chooser, because only these four items open a chooser.
    auto whenChosen = [this, weak = std::weak_ptr<bool> (alive), itemId] (const juce::FileChooser& chosen)
    {
        auto stillHere = weak.lock();
        if (stillHere == nullptr || ! *stillHere || chosen.getResult() == juce::File())
            return;
        if (itemId == saveItem)
            saveTo (chosen.getResult().withFileExtension ("vstpreset"));
        else if (itemId == saveAnswerItem)
            saveAnswerTo (chosen.getResult().withFileExtension ("mid"));
        else if (itemId == recordItem)
            startRecording (chosen.getResult());
        else
            loadFrom (chosen.getResult());
    };

    if (itemId == saveItem)
    {
        // The chooser is kept as a member because it must stay alive while the asynchronous dialog
        // is open; starting another chooser replaces it.
        chooser = std::make_unique<juce::FileChooser> ("Save preset", folderToOffer.getChildFile ("My preset.vstpreset"),
                                                       "*.vstpreset");
        chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              whenChosen);
    }
    else if (itemId == loadItem)
    {
        chooser = std::make_unique<juce::FileChooser> ("Load preset", folderToOffer, "*.vstpreset");
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, whenChosen);
    }
    else if (itemId == saveAnswerItem)
    {
        // Checked before the dialog opens, so no file name is asked for when there is nothing to
        // save. saveAnswerTo checks again, because it is public and can be called without the
        // menu.
        if (processor.collectAnswer().isEmpty())
        {
            tell ("Velisto has played no notes yet: there is no answer to save.");
            return;
        }
        const auto folder = lastAnswerFolder.isDirectory() ? lastAnswerFolder
                                                           : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        chooser = std::make_unique<juce::FileChooser> ("Save the answer as MIDI", folder.getChildFile ("Velisto answer.mid"),
                                                       "*.mid");
        chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              whenChosen);
    }
    else if (itemId == forgetAnswerItem)
    {
        processor.forgetAnswer();
    }
    else if (itemId == recordItem)
    {
        // The recording chooser always opens in the documents folder, and the chosen name serves
        // as the stem of the two files.
        chooser = std::make_unique<juce::FileChooser> (
            "Record the input and the output",
            juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Velisto recording.wav"), "*.wav");
        chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles, whenChosen);
    }
    else if (itemId == stopRecordingItem)
    {
        processor.getRecorder().stop();
    }
    else if (itemId >= userItemBase && itemId - userItemBase < userFiles.size())
    {
        loadFrom (userFiles[itemId - userItemBase]);
    }
    else if (itemId >= factoryItemBase && itemId - factoryItemBase < factoryPresetCount)
    {
        PresetLibrary::applyFactoryPreset (parameters, factoryPresets[itemId - factoryItemBase]);
    }
}

void EditorMenu::saveTo (const juce::File& file)
{
    juce::String error;
    // The preset is named after the file without its extension; the two other fields are left
    // empty.
    if (! PresetLibrary::savePresetFile (processor, file, { file.getFileNameWithoutExtension(), {}, {} }, error))
        tell ("The preset was not saved: " + error + ".");
}

void EditorMenu::loadFrom (const juce::File& file)
{
    juce::String error;
    if (! PresetLibrary::applyPresetFile (parameters, file, error))
        tell ("The preset was not loaded: " + error + ".");
}

bool EditorMenu::saveAnswerTo (const juce::File& file)
{
    if (processor.collectAnswer().isEmpty())
    {
        tell ("Velisto has played no notes yet: there is no answer to save.");
        return false;
    }
    juce::String error;
    if (! writeAnswerMidiFile (processor.answerAsMidiFile(), file, error))
    {
        tell ("The answer was not saved: " + error + ".");
        return false;
    }
    // Remembered only after a successful write, so the next answer chooser opens in that folder.
    lastAnswerFolder = file.getParentDirectory();
    return true;
}

bool EditorMenu::startRecording (const juce::File& base)
{
    // The extension of the chosen file is dropped and the suffixes are added: choosing "Take.wav"
    // gives "Take input.wav" and "Take output.wav" in the same folder.
    const auto stem = base.getParentDirectory().getChildFile (base.getFileNameWithoutExtension());
    juce::String error;
    if (! processor.getRecorder().start (stem.getSiblingFile (stem.getFileName() + " input.wav"),
                                         stem.getSiblingFile (stem.getFileName() + " output.wav"), processor.getSampleRate(),
                                         processor.getTotalNumOutputChannels(), error))
    {
        tell ("The recording did not start: " + error + ".");
        return false;
    }
    return true;
}

juce::File EditorMenu::answerFileForDrag()
{
    if (processor.collectAnswer().isEmpty())
        return {};
    // Each drag overwrites the same file in the temporary folder. A failed write returns no file
    // and, unlike the menu items, shows no message.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Velisto answer.mid");
    juce::String error;
    return writeAnswerMidiFile (processor.answerAsMidiFile(), file, error) ? file : juce::File();
}

void EditorMenu::tell (const juce::String& text)
{
    // The text is stored for lastMessage before the box is shown, so tests can read it without
    // waiting for the window.
    message = text;
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Velisto", text);
}
