#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// How sharp a picture's edges are in an area: the sum of the squared steps
// between neighbouring pixels' brightness. An edge spread over two pixels
// instead of one counts half, so a picture magnified from a smaller one
// scores lower than one drawn at its size.
inline double edgeEnergy (const juce::Image& image, juce::Rectangle<int> area)
{
    double energy = 0.0;
    auto brightness = [&] (int x, int y) { return (double) image.getPixelAt (x, y).getPerceivedBrightness(); };
    for (int y = area.getY(); y < area.getBottom() - 1; ++y)
        for (int x = area.getX(); x < area.getRight() - 1; ++x)
        {
            const double here = brightness (x, y);
            energy += std::pow (brightness (x + 1, y) - here, 2.0) + std::pow (brightness (x, y + 1) - here, 2.0);
        }
    return energy;
}

// A picture drawn for 100 % at `scale` times its size, as the renderer
// magnifies it, into `where` of a window width x height at 100 %: what a
// screen above 100 % showed before the pictures were drawn for it.
inline juce::Image magnified (const juce::Image& picture, juce::Rectangle<float> where, int width, int height, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale),
                       true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.drawImage (picture, where, juce::RectanglePlacement::stretchToFit);
    return image;
}

// The editor's areas drawn from pictures alone (no text, no outline), in the
// window's units at 100 %.
struct PictureArea
{
    const char* what;
    juce::Rectangle<int> area;
};
inline const PictureArea editorPictureAreas[] = {
    { "the RHYTHM heading", { 30, 6, 100, 20 } },
    { "the LEVELS heading", { 724, 6, 72, 20 } },
    { "the note names", { 407, 5, 16, 280 } },
    { "the wordmark", { 600, 293, 110, 20 } },
};
