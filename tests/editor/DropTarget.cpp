// A window that takes files dropped on it, as a DAW's track does, and says
// what it was handed: each file's path, and for a MIDI file its tracks and
// notes as the framework's reader sees them, and how many of them a reference
// file holds too (the same channel, pitch and start). It quits after a drop,
// or after the seconds given.
//
//   velisto_drop_target SECONDS [REFERENCE.mid]
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <set>
#include <tuple>
#include <vector>

namespace
{
// (channel, pitch, start tick) of every note.
std::multiset<std::tuple<int, int, int>> notesOf (const juce::MidiFile& midi)
{
    std::multiset<std::tuple<int, int, int>> notes;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (auto* event : *midi.getTrack (t))
            if (event->message.isNoteOn())
                notes.insert ({ event->message.getChannel(), event->message.getNoteNumber(),
                                juce::roundToInt (event->message.getTimeStamp()) });
    return notes;
}

bool readMidi (const juce::File& file, juce::MidiFile& midi)
{
    juce::FileInputStream in (file);
    return in.openedOk() && midi.readFrom (in);
}

struct Target : juce::Component, juce::FileDragAndDropTarget
{
    Target()
    {
        setName ("Velisto drop target");
        setOpaque (true);
        setBounds (900, 40, 320, 240);
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgreen); }
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    juce::String referencePath;
    void filesDropped (const juce::StringArray& files, int, int) override
    {
        for (const auto& path : files)
        {
            std::cout << "dropped: " << path << std::endl;
            juce::MidiFile midi;
            if (readMidi (juce::File (path), midi))
            {
                const auto notes = notesOf (midi);
                std::cout << "midi: " << midi.getNumTracks() << " tracks, " << notes.size() << " notes, "
                          << midi.getTimeFormat() << " ticks per quarter note" << std::endl;
                juce::MidiFile reference;
                if (referencePath.isNotEmpty() && readMidi (juce::File (referencePath), reference))
                {
                    const auto expected = notesOf (reference);
                    std::vector<std::tuple<int, int, int>> common;
                    std::set_intersection (notes.begin(), notes.end(), expected.begin(), expected.end(),
                                           std::back_inserter (common));
                    std::cout << "reference: " << expected.size() << " notes, " << common.size() << " of them in the drop"
                              << std::endl;
                }
            }
            else
            {
                std::cout << "not a MIDI file" << std::endl;
            }
        }
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }
};
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const int seconds = argc > 1 ? juce::String (argv[1]).getIntValue() : 30;
    Target target;
    target.referencePath = argc > 2 ? juce::String (argv[2]) : juce::String();
    target.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    target.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (seconds * 1000);
    return 0;
}
