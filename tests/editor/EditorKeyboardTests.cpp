// The editor from the keyboard and for screen readers: every control has its
// name and description, Tab walks the 22 controls once each in the window's
// order, and keys change exactly one parameter by exactly one step (or to its
// ends) inside a host gesture.
#include "editor/PluginEditor.h"
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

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
