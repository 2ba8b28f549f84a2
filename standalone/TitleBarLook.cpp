/*
 * Supplies the window's close, minimise and maximise buttons as flat buttons that each draw a bold
 * vector symbol in a fixed colour, and leaves other button types to the base look. Each button
 * fills itself with the window look's widget background and, under the mouse, swaps that
 * background with its symbol colour.
 */
#include "standalone/TitleBarLook.h"

namespace
{
// A title-bar button: its symbol in its colour on the title bar's; under the
// mouse the colours swap, as the framework's do.
class TitleBarButton : public juce::Button
{
public:
    TitleBarButton (const juce::String& name, juce::Colour c, const juce::Path& normal, const juce::Path& toggled)
        : juce::Button (name), colour (c), normalShape (normal), toggledShape (toggled)
    {
    }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        // Grey is kept when the button sits in no resizable window, or when that window's look is
        // not a LookAndFeel_V4.
        auto background = juce::Colours::grey;
        if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
            if (auto* look = dynamic_cast<juce::LookAndFeel_V4*> (&window->getLookAndFeel()))
                background = look->getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground);

        g.fillAll (background);
        // A disabled or pressed button draws in its colour at 60% alpha; under the mouse that
        // colour floods the button and the symbol takes the background colour.
        g.setColour ((! isEnabled() || down) ? colour.withAlpha (0.6f) : colour);
        if (highlighted)
        {
            g.fillAll();
            g.setColour (background);
        }
        const auto& shape = getToggleState() ? toggledShape : normalShape;
        // The symbol gets a height-by-height square centred in the bounds, shrunk by 30% of the
        // height on each side; a height of 20 leaves an 8 by 8 area.
        const auto area = juce::Justification (juce::Justification::centred)
                              .appliedToRectangle (juce::Rectangle<int> (getHeight(), getHeight()), getLocalBounds())
                              .toFloat()
                              .reduced ((float) getHeight() * 0.3f);
        g.fillPath (shape, shape.getTransformToScaleToFit (area, true));
    }

private:
    juce::Colour colour;
    juce::Path normalShape, toggledShape;
};
}

juce::Button* TitleBarLook::createDocumentWindowButton (int buttonType)
{
    // The framework's symbols, a little bolder.
    constexpr float thickness = 0.18f;
    juce::Path shape;
    if (buttonType == juce::DocumentWindow::closeButton)
    {
        // The coordinates are in a unit square, and the fit transform applied at paint time scales
        // them, so only the proportions matter.
        shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, thickness);
        shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, thickness);
        return new TitleBarButton ("close", juce::Colour (closeColour), shape, shape);
    }
    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);
        return new TitleBarButton ("minimise", juce::Colour (minimiseColour), shape, shape);
    }
    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        shape.addLineSegment ({ 0.5f, 0.0f, 0.5f, 1.0f }, thickness);
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);
        return new TitleBarButton ("maximise", juce::Colour (maximiseColour), shape, shape);
    }
    return juce::LookAndFeel_V4::createDocumentWindowButton (buttonType);
}
