// The editor from the keyboard and for screen readers: every control has its
// name and description, Tab walks the 22 controls once each in the window's
// order, and keys change exactly one parameter by exactly one step (or to its
// ends) inside a host gesture.
#include "editor/PluginEditor.h"
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{
// Counts the host gestures and the last value of one parameter.
struct GestureCount : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    int begins = 0, ends = 0, changes = 0;
};

class EditorKeyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor.reset (dynamic_cast<Velisto_v3AudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }
    void TearDown() override { editor.reset(); }

    // The control a parameter's attachment drives: the child titled with its name.
    juce::Component* controlOf (const char* parameterId)
    {
        for (auto* child : editor->getChildren())
            if (child->getTitle() == ParameterIds::entry (parameterId).name)
                return child;
        return nullptr;
    }

    float plain (const char* parameterId) { return processor.readParameter (parameterId); }

    Velisto_v3AudioProcessor processor;
    std::unique_ptr<Velisto_v3AudioProcessorEditor> editor;
};
}

TEST_F (EditorKeyboard, EveryControlHasItsNameDescriptionAndAnAccessibleRole)
{
    for (const auto& entry : parameterTable)
    {
        SCOPED_TRACE (entry.id);
        auto* control = controlOf (entry.id);
        ASSERT_NE (control, nullptr);
        EXPECT_EQ (control->getDescription(), juce::String (entry.description));
        auto* handler = control->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getTitle(), juce::String (entry.name));
        const auto role = handler->getRole();
        EXPECT_TRUE (role == juce::AccessibilityRole::slider || role == juce::AccessibilityRole::comboBox) << (int) role;
    }
}

TEST_F (EditorKeyboard, TabWalksTheTwentyTwoControlsOnceEachInTheWindowsOrder)
{
    auto traverser = editor->createKeyboardFocusTraverser();
    ASSERT_NE (traverser, nullptr);
    auto* current = traverser->getDefaultComponent (editor.get());
    std::vector<juce::String> visited;
    for (int i = 0; i < 40 && current != nullptr; ++i)
    {
        visited.push_back (current->getTitle());
        current = traverser->getNextComponent (current);
        if (current != nullptr && current->getTitle() == visited.front())
            break;
    }
    std::vector<juce::String> expected;
    for (const auto& entry : parameterTable)
        expected.push_back (entry.name);
    EXPECT_EQ (visited, expected);
}

TEST_F (EditorKeyboard, KeysStepOneParameterByItsIntervalOrToItsEndsInsideAHostGesture)
{
    struct Case
    {
        const char* parameterId;
        float before;
        juce::KeyPress key;
        float after;
    };
    const Case cases[] = {
        { ParameterIds::voices, 2, juce::KeyPress (juce::KeyPress::upKey), 3 },
        { ParameterIds::voices, 3, juce::KeyPress (juce::KeyPress::leftKey), 2 },
        { ParameterIds::voices, 2, juce::KeyPress (juce::KeyPress::endKey), 5 },
        { ParameterIds::voices, 5, juce::KeyPress (juce::KeyPress::homeKey), 1 },
        { ParameterIds::tempo, 100, juce::KeyPress (juce::KeyPress::pageUpKey), 110 },
        { ParameterIds::chaos, 0.75f, juce::KeyPress (juce::KeyPress::downKey), 0.74f },
        { ParameterIds::attack, 0.01f, juce::KeyPress (juce::KeyPress::endKey), 1.0f },
        { ParameterIds::release, 0.8f, juce::KeyPress (juce::KeyPress::pageDownKey), 0.7f },
        { ParameterIds::octave, 2, juce::KeyPress (juce::KeyPress::downKey), 2 }, // at its end already
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameterId) + " " + c.key.getTextDescription());
        auto* parameter = processor.getParameters().getParameter (c.parameterId);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (c.before));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        std::vector<float> before;
        for (const auto& entry : parameterTable)
            before.push_back (plain (entry.id));
        GestureCount count;
        parameter->addListener (&count);
        auto* control = controlOf (c.parameterId);
        ASSERT_NE (control, nullptr);
        EXPECT_TRUE (control->keyPressed (c.key));
        parameter->removeListener (&count);
        EXPECT_NEAR (plain (c.parameterId), c.after, 1e-4f);
        EXPECT_EQ (count.begins, 1);
        EXPECT_EQ (count.ends, 1);
        // Nothing else moved.
        for (size_t i = 0; i < before.size(); ++i)
            if (parameterTable[i].id != c.parameterId)
                EXPECT_EQ (plain (parameterTable[i].id), before[i]) << parameterTable[i].id;
    }
}

// The focus mark: drawn around the control the keyboard reached, and gone at
// the next click, leaving the window exactly as it looks at rest.
TEST_F (EditorKeyboard, TheFocusMarkShowsWhileTheKeyboardIsInUseAndAClickTakesItAway)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    const auto rest = editor->createComponentSnapshot (editor->getLocalBounds());
    auto differingPixels = [&] (const juce::Image& image, juce::Rectangle<int> area) {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y) != rest.getPixelAt (x, y) ? 1 : 0;
        return count;
    };

    // The desktop tells of focus changes asynchronously: the marked control once
    // it is the expected one, or after a second.
    auto markedWithin = [&] (juce::Component* expected) {
        for (int i = 0; i < 100 && editor->getKeyboardFocusMark().marked() != expected; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return editor->getKeyboardFocusMark().marked();
    };

    // Tab reaches the first control (as the traverser gives it), then the next.
    auto traverser = editor->createKeyboardFocusTraverser();
    auto* first = traverser->getDefaultComponent (editor.get());
    ASSERT_NE (first, nullptr);
    // A window takes the keyboard once the display has mapped it.
    for (int i = 0; i < 200 && ! first->hasKeyboardFocus (true); ++i)
    {
        first->grabKeyboardFocus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    ASSERT_TRUE (first->hasKeyboardFocus (true));
    EXPECT_EQ (markedWithin (first), first);
    auto* second = traverser->getNextComponent (first);
    ASSERT_NE (second, nullptr);
    second->grabKeyboardFocus();
    EXPECT_EQ (markedWithin (second), second);

    const auto marked = editor->createComponentSnapshot (editor->getLocalBounds());
    const auto ring = second->getBounds().expanded (4);
    EXPECT_GT (differingPixels (marked, ring), 2 * (ring.getWidth() + ring.getHeight()))
        << "a ring all around the control";
    EXPECT_EQ (differingPixels (marked, editor->getLocalBounds()), differingPixels (marked, ring)) << "and nothing else";

    // A real click (through the window's peer) on the note display.
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    const juce::Point<float> where { 567.0f, 146.0f };
    const auto now = juce::Time::getMillisecondCounter();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where,
                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, juce::ModifierKeys(), 0.0f, 0.0f, now + 20);
    EXPECT_EQ (markedWithin (nullptr), nullptr);
    EXPECT_EQ (differingPixels (editor->createComponentSnapshot (editor->getLocalBounds()), editor->getLocalBounds()), 0);
}

// What a screen reader says of each control's value, at two values, with its
// unit or meaning; a slider's value set through the reader's interface moves
// its parameter inside one host gesture; a drop-down box's value is read-only
// (its list chooses).
TEST_F (EditorKeyboard, ScreenReadersReadEachValueWithItsUnitAndSetTheParameter)
{
    struct Row
    {
        const char* parameterId;
        float first;
        const char* firstSaid;
        float second;
        const char* secondSaid;
    };
    const Row rows[] = {
        { ParameterIds::tempo, 100, "100 bpm", 999, "999 bpm" },
        { ParameterIds::feel, 1, "normal time", 2, "double time" },
        { ParameterIds::timeSignatureTop, 4, "4 beats", 1, "1 beat" },
        { ParameterIds::timeSignatureBottom, 4, "4", 8, "8" },
        { ParameterIds::rudiment, 1, "Single Stroke Roll", 19, "Random" },
        { ParameterIds::delay, 2, "2 beats", 1, "1 beat" },
        { ParameterIds::reps, 1, "1 cycle", 3, "3 cycles" },
        { ParameterIds::root, 0, "C", 3, "Eb" },
        { ParameterIds::octave, 5, "5", 8, "8" },
        { ParameterIds::scale, 1, "Major (Ionian)", 2, "Natural Minor (Aeolian)" },
        { ParameterIds::chaos, 0.75f, "75%", 0, "0%" },
        { ParameterIds::range, 2, "2 octaves", -1, "-1 octave" },
        { ParameterIds::voices, 2, "2", 5, "5" },
        { ParameterIds::offset, 1, "1 step", 0, "0 steps" },
        { ParameterIds::attack, 0.01f, "0.01 s", 0.3f, "0.30 s" },
        { ParameterIds::decay, 0.1f, "0.10 s", 1, "1.00 s" },
        { ParameterIds::sustain, 1, "1.00", 0.5f, "0.50" },
        { ParameterIds::release, 0.8f, "0.80 s", 5, "5.00 s" },
        { ParameterIds::pregain, 0, "0.00", -1, "-1.00" },
        { ParameterIds::separation, 0.5f, "50%", 1, "100%" },
        { ParameterIds::mix, 0.5f, "50%", 0, "0%" },
        { ParameterIds::volume, 0, "50%", 1, "100%" },
    };
    ASSERT_EQ ((int) std::size (rows), parameterCount);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.parameterId);
        auto* parameter = processor.getParameters().getParameter (row.parameterId);
        auto* handler = controlOf (row.parameterId)->getAccessibilityHandler();
        auto* value = handler->getValueInterface();
        ASSERT_NE (value, nullptr);
        const bool box = ParameterIds::entry (row.parameterId).kind == ParameterEntry::Kind::Choice
                      || handler->getRole() == juce::AccessibilityRole::comboBox;

        parameter->setValueNotifyingHost (parameter->convertTo0to1 (row.first));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (value->getCurrentValueAsString(), juce::String (row.firstSaid));

        if (box)
        {
            EXPECT_TRUE (value->isReadOnly());
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (row.second));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
        else
        {
            // Set the way a screen reader sets it: one gesture, the parameter there.
            EXPECT_FALSE (value->isReadOnly());
            GestureCount count;
            parameter->addListener (&count);
            value->setValue (row.second);
            parameter->removeListener (&count);
            EXPECT_NEAR (plain (row.parameterId), row.second, 1e-4f);
            EXPECT_EQ (count.begins, 1);
            EXPECT_EQ (count.ends, 1);
        }
        EXPECT_EQ (value->getCurrentValueAsString(), juce::String (row.secondSaid));
    }
}
