/*
 * Builds each of the two embedded typefaces once, in a function-local static, and hands out fonts
 * of them at height 16.
 */
#include "editor/Fonts.h"

#include "VelistoAssets.h"

namespace
{
constexpr float fontHeight = 16.0f;

juce::Font fontFrom (const juce::Typeface::Ptr& typeface)
{
    return juce::Font (typeface).withHeight (fontHeight);
}
}

juce::Font labelFont()
{
    // The static is initialised on the first call only; later calls reuse the same typeface
    // pointer.
    static const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (
        VelistoAssets::InterBoldItalic_otf, (size_t) VelistoAssets::InterBoldItalic_otfSize);
    return fontFrom (typeface);
}

juce::Font valueFont()
{
    static const juce::Typeface::Ptr typeface
        = juce::Typeface::createSystemTypefaceFor (VelistoAssets::InterRegular_otf, (size_t) VelistoAssets::InterRegular_otfSize);
    return fontFrom (typeface);
}
