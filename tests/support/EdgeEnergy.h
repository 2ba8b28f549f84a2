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
