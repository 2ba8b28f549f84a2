#pragma once

#include <juce_graphics/juce_graphics.h>

// "684694" -> 0xff684694: six hex digits of red, green and blue, fully opaque.
inline juce::Colour opaqueHexColour (const juce::String& rgbHex)
{
    return juce::Colour::fromString ("FF" + rgbHex);
}
