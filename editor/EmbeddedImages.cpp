/*
 * Finds embedded files by their original file name and turns PNG files into cached images,
 * preferring the @2x variant on screens that draw more than one pixel per unit.
 */
#include "editor/EmbeddedImages.h"

#include "VelistoAssets.h"

#include <cstring>

EmbeddedBytes embeddedFile (const char* fileName)
{
    // A linear search through the resource list: the first entry whose original name matches
    // exactly is returned, and no match gives null data and size 0.
    for (int i = 0; i < VelistoAssets::namedResourceListSize; ++i)
    {
        if (std::strcmp (VelistoAssets::originalFilenames[i], fileName) != 0)
            continue;

        EmbeddedBytes bytes;
        bytes.data = VelistoAssets::getNamedResource (VelistoAssets::namedResourceList[i], bytes.size);
        return bytes;
    }
    return {};
}

juce::Image embeddedImageFor (const juce::Graphics& g, const char* fileName)
{
    // The 0.01 margin keeps a scale factor of 1, give or take rounding, on the plain picture.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() > 1.01f)
    {
        const auto sharp = embeddedImage (juce::String (fileName).replace (".png", "@2x.png").toRawUTF8());
        if (sharp.isValid())
            return sharp;
    }
    return embeddedImage (fileName);
}

juce::Image embeddedImage (const char* fileName)
{
    const auto bytes = embeddedFile (fileName);
    if (bytes.data == nullptr || bytes.size <= 0)
        return {};
    return juce::ImageCache::getFromMemory (bytes.data, bytes.size);
}
