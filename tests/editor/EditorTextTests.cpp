/*
 * Checks the editor's percent text both ways and its two fonts. Fractions, and levels in -1 to 1,
 * are shown as whole percents with exact halves rounded to the even neighbour. Typed text is read
 * back with any number of percent signs, and empty or non-numeric text reads as zero. The label
 * and value fonts are built once and reused.
 */
#include <gtest/gtest.h>

#include "editor/Fonts.h"
#include "editor/PercentText.h"

namespace
{
    // One table row: the number, and the text it should be shown as or read from.
    struct TextCase
    {
        double value;
        const char* text;
    };

    TEST (PercentText, FractionsShowAsWholePercentsWithHalvesToEven)
    {
        const TextCase cases[] = {
            { 0.75, "75%" }, { 0.0, "0%" }, { 1.0, "100%" }, { 0.4, "40%" },
            { 0.125, "12%" }, { 0.375, "38%" }, // exact halves go to the even neighbour
        };
        for (const auto& c : cases)
            EXPECT_EQ (fractionToPercentText (c.value), juce::String (c.text)) << c.value;
    }

    TEST (PercentText, LevelsShowMinusOneToOneAsZeroToHundred)
    {
        // A level maps as (level + 1) / 2: -0.75 gives 0.125, shown as 12%, and 0.25 gives 0.625,
        // shown as 62% by the same halves-to-even rounding.
        const TextCase cases[] = {
            { -1.0, "0%" }, { 0.0, "50%" }, { 1.0, "100%" }, { -0.75, "12%" }, { 0.25, "62%" },
        };
        for (const auto& c : cases)
            EXPECT_EQ (levelToPercentText (c.value), juce::String (c.text)) << c.value;
    }

    TEST (PercentText, TypedFractionsReadWithOrWithoutPercentSigns)
    {
        // Typed input is not clamped: "150%" reads as 1.5.
        const TextCase cases[] = {
            { 0.4, "40%" }, { 0.4, "40" }, { 0.4, "40%%" }, { 1.5, "150%" }, { 0.125, "12.5%" },
            { 0.0, "" }, { 0.0, "abc" },
        };
        for (const auto& c : cases)
            EXPECT_NEAR (percentTextToFraction (c.text), c.value, 1e-12) << c.text;
    }

    TEST (PercentText, TypedLevelsReadBackToMinusOneToOne)
    {
        // Text is read as a fraction f and mapped back as 2f - 1: "75%%" gives 0.75 and so 0.5,
        // and empty text gives 0 and so -1.
        const TextCase cases[] = {
            { -1.0, "0%" }, { 0.0, "50%" }, { 1.0, "100" }, { -1.0, "" }, { 0.5, "75%%" },
        };
        for (const auto& c : cases)
            EXPECT_NEAR (percentTextToLevel (c.text), c.value, 1e-12) << c.text;
    }

    TEST (EditorFonts, BothFacesAreInterAtHeightSixteenAndShared)
    {
        const auto label = labelFont();
        const auto value = valueFont();

        EXPECT_EQ (label.getTypefaceName(), juce::String ("Inter"));
        EXPECT_EQ (label.getTypefaceStyle(), juce::String ("Bold Italic"));
        EXPECT_EQ (value.getTypefaceName(), juce::String ("Inter"));
        EXPECT_EQ (value.getTypefaceStyle(), juce::String ("Regular"));
        EXPECT_FLOAT_EQ (label.getHeight(), 16.0f);
        EXPECT_FLOAT_EQ (value.getHeight(), 16.0f);

        // Built once: later fonts use the very same typeface object.
        EXPECT_EQ (labelFont().getTypefacePtr().get(), label.getTypefacePtr().get());
        EXPECT_EQ (valueFont().getTypefacePtr().get(), value.getTypefacePtr().get());
        // The two faces must be distinct typeface objects, not one shared between both fonts.
        EXPECT_NE (label.getTypefacePtr().get(), value.getTypefacePtr().get());
    }
}
