#pragma once

#include <juce_graphics/juce_graphics.h>

// The pictures compiled into the module, looked up by their file name
// ("uiv8.png", "1246-K.png", ...). Looking them up by name rather than by
// generated symbol lets the code build before the pictures have been drawn:
// a missing picture is simply an empty image, which draws nothing.
struct EmbeddedBytes
{
    const void* data = nullptr;
    int size = 0;
};

EmbeddedBytes embeddedFile (const char* fileName);

// Decoded through the image cache, so repeated look-ups cost no decode.
juce::Image embeddedImage (const char* fileName);

// The picture to draw with g, in the units of the plain picture: on screens
// above 100 % (g draws more than one pixel per unit) the one drawn at twice the
// size, "name@2x.png", so that it stays sharp; the plain one otherwise, or when
// there is no such file. Draw it into the plain picture's rectangle.
juce::Image embeddedImageFor (const juce::Graphics& g, const char* fileName);
