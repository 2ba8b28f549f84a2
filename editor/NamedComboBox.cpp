/*
 * Gives NamedComboBox an accessibility handler with the combo-box role. The title and tooltip
 * serve as name and help, and the chosen item is a read-only value, phrased by spokenValue when a
 * parameter entry is set. Press opens the list, and the expanded state follows whether the list is
 * showing.
 */
#include "editor/NamedComboBox.h"
#include "editor/SpokenValue.h"

namespace
{
// The chosen item's text; choosing is the list's job (the press action opens it).
class ChosenItem : public juce::AccessibilityTextValueInterface
{
public:
    ChosenItem (juce::ComboBox& b, const ParameterEntry* e) : box (b), entry (e) { }
    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override
    {
        // Without an entry, the box's shown text is read as it is.
        return entry != nullptr ? spokenValue (*entry, box.getText()) : box.getText();
    }
    // Writes are ignored because the value is read-only; a new choice is made in the opened list.
    void setValueAsString (const juce::String&) override { }

private:
    juce::ComboBox& box;
    const ParameterEntry* entry;
};

class NamedBoxHandler : public juce::AccessibilityHandler
{
public:
    NamedBoxHandler (juce::ComboBox& b, const ParameterEntry* entry)
        : juce::AccessibilityHandler (
            b, juce::AccessibilityRole::comboBox,
            juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [&b] { b.showPopup(); }),
            { std::make_unique<ChosenItem> (b, entry) }),
          box (b)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        const auto state = juce::AccessibilityHandler::getCurrentState().withExpandable();
        // Expanded while the item list is showing, collapsed otherwise.
        return box.isPopupActive() ? state.withExpanded() : state.withCollapsed();
    }
    juce::String getTitle() const override { return box.getTitle(); }
    juce::String getHelp() const override { return box.getTooltip(); }

private:
    juce::ComboBox& box;
};
}

std::unique_ptr<juce::AccessibilityHandler> NamedComboBox::createAccessibilityHandler()
{
    // The handler keeps the entry pointer as it is at this call.
    return std::make_unique<NamedBoxHandler> (*this, entry);
}
