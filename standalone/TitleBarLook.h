#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The app window's look: the framework's, but with title-bar buttons whose
// symbols read clearly on the dark title bar (the framework draws the close
// button dark red and minimise olive on dark grey, which few can make out).
class TitleBarLook : public juce::LookAndFeel_V4
{
public:
    juce::Button* createDocumentWindowButton (int buttonType) override;

    // The symbols' colours, chosen for a contrast of at least 4.5 : 1 with the
    // title bar (the app test measures it on the window as drawn).
    static constexpr juce::uint32 closeColour = 0xffff7b7b;
    static constexpr juce::uint32 minimiseColour = 0xfff5c542;
    static constexpr juce::uint32 maximiseColour = 0xff7bd88f;
};
