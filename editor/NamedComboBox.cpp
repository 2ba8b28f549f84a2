#include "editor/NamedComboBox.h"

namespace
{
// The chosen item's text; choosing is the list's job (the press action opens it).
class ChosenItem : public juce::AccessibilityTextValueInterface
{
public:
    explicit ChosenItem (juce::ComboBox& b) : box (b) { }
    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return box.getText(); }
    void setValueAsString (const juce::String&) override { }

private:
    juce::ComboBox& box;
};

class NamedBoxHandler : public juce::AccessibilityHandler
{
public:
    explicit NamedBoxHandler (juce::ComboBox& b)
        : juce::AccessibilityHandler (
            b, juce::AccessibilityRole::comboBox,
            juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [&b] { b.showPopup(); }),
            { std::make_unique<ChosenItem> (b) }),
          box (b)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        const auto state = juce::AccessibilityHandler::getCurrentState().withExpandable();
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
    return std::make_unique<NamedBoxHandler> (*this);
}
