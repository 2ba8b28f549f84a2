// Draws the editor's pictures (background, knob, stepper and drop-down
// buttons) with JUCE's software renderer and writes them as PNG files into the
// folder given on the command line (default: ./assets). The plug-in embeds
// the files it finds there, so after a redraw the next build picks them up.
// The app's icon goes into the subfolder app/, which the plug-in does not embed:
// the app's build and the packages take it from there. The Windows installer's
// pictures (its welcome and finish page, its page header, its icon) go into
// installer/, as BMP and ICO files, the formats NSIS reads.

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include "editor/Fonts.h"

#include <cmath>
#include <functional>
#include <iostream>
#include <vector>

namespace
{
    namespace palette
    {
        const juce::Colour rhythm { 0xff8a61c1 };
        const juce::Colour pitch { 0xff0fc0c8 };
        const juce::Colour synth { 0xffe3960e };
        const juce::Colour navy { 0xff002352 };
        const juce::Colour divider { 0xff111111 };
        const juce::Colour frame { 0xff426b97 };
        const juce::Colour light { 0xffeeeeee };
        const juce::Colour nearBlack { 0xff161619 };
        const juce::Colour black { 0xff000000 };
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream stream (file);
        if (! stream.openedOk())
            return false;
        juce::PNGImageFormat png;
        return png.writeImageToStream (image, stream);
    }

    void appendLittleEndian (juce::MemoryBlock& bytes, uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
        {
            const auto byte = (uint8_t) ((value >> (8 * i)) & 0xff);
            bytes.append (&byte, 1);
        }
    }

    // A BMP file of the picture (BITMAPINFOHEADER, 24 bits a pixel, rows from
    // the bottom up, each padded to 4 bytes). The picture must be opaque: its
    // alpha is dropped.
    juce::MemoryBlock bmpBytes (const juce::Image& image)
    {
        const int width = image.getWidth(), height = image.getHeight();
        const int rowBytes = (width * 3 + 3) & ~3;
        const uint32_t pixelBytes = (uint32_t) (rowBytes * height);
        juce::MemoryBlock bytes;
        bytes.append ("BM", 2);
        appendLittleEndian (bytes, 14 + 40 + pixelBytes, 4); // file size
        appendLittleEndian (bytes, 0, 4);                    // reserved
        appendLittleEndian (bytes, 14 + 40, 4);              // offset of the pixels
        appendLittleEndian (bytes, 40, 4);                   // BITMAPINFOHEADER
        appendLittleEndian (bytes, (uint32_t) width, 4);
        appendLittleEndian (bytes, (uint32_t) height, 4);    // positive: bottom-up
        appendLittleEndian (bytes, 1, 2);                    // planes
        appendLittleEndian (bytes, 24, 2);                   // bits a pixel
        appendLittleEndian (bytes, 0, 4);                    // BI_RGB
        appendLittleEndian (bytes, pixelBytes, 4);
        appendLittleEndian (bytes, 2835, 4);                 // 72 dpi, in pixels a metre
        appendLittleEndian (bytes, 2835, 4);
        appendLittleEndian (bytes, 0, 4);                    // colours used
        appendLittleEndian (bytes, 0, 4);                    // important colours
        for (int y = height - 1; y >= 0; --y)
        {
            for (int x = 0; x < width; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                const uint8_t bgr[] = { pixel.getBlue(), pixel.getGreen(), pixel.getRed() };
                bytes.append (bgr, 3);
            }
            for (int pad = width * 3; pad < rowBytes; ++pad)
                appendLittleEndian (bytes, 0, 1);
        }
        return bytes;
    }

    // An ICO file of square pictures, each as a 32-bit DIB with its AND mask,
    // or as PNG for 256 pixels (as Windows' own icons keep that size).
    juce::MemoryBlock icoBytes (const std::vector<juce::Image>& images)
    {
        std::vector<juce::MemoryBlock> entries;
        for (const auto& image : images)
        {
            const int size = image.getWidth();
            juce::MemoryBlock entry;
            if (size >= 256)
            {
                juce::MemoryOutputStream stream (entry, false);
                juce::PNGImageFormat().writeImageToStream (image, stream);
            }
            else
            {
                const int maskRowBytes = ((size + 31) / 32) * 4;
                appendLittleEndian (entry, 40, 4);
                appendLittleEndian (entry, (uint32_t) size, 4);
                appendLittleEndian (entry, (uint32_t) size * 2, 4); // colour and mask rows
                appendLittleEndian (entry, 1, 2);
                appendLittleEndian (entry, 32, 2);
                appendLittleEndian (entry, 0, 4);
                appendLittleEndian (entry, (uint32_t) (size * size * 4 + maskRowBytes * size), 4);
                for (int i = 0; i < 4; ++i)
                    appendLittleEndian (entry, 0, 4);
                for (int y = size - 1; y >= 0; --y)
                    for (int x = 0; x < size; ++x)
                    {
                        const auto pixel = image.getPixelAt (x, y); // not premultiplied
                        const uint8_t bgra[] = { pixel.getBlue(), pixel.getGreen(), pixel.getRed(), pixel.getAlpha() };
                        entry.append (bgra, 4);
                    }
                // The mask: a set bit is a see-through pixel (read by Windows
                // only where it does not use the alpha).
                for (int y = size - 1; y >= 0; --y)
                    for (int byte = 0; byte < maskRowBytes; ++byte)
                    {
                        uint8_t bits = 0;
                        for (int bit = 0; bit < 8; ++bit)
                        {
                            const int x = byte * 8 + bit;
                            if (x < size && image.getPixelAt (x, y).getAlpha() == 0)
                                bits |= (uint8_t) (0x80 >> bit);
                        }
                        entry.append (&bits, 1);
                    }
            }
            entries.push_back (entry);
        }

        juce::MemoryBlock bytes;
        appendLittleEndian (bytes, 0, 2); // reserved
        appendLittleEndian (bytes, 1, 2); // an icon
        appendLittleEndian (bytes, (uint32_t) images.size(), 2);
        uint32_t offset = (uint32_t) (6 + 16 * images.size());
        for (size_t i = 0; i < images.size(); ++i)
        {
            const int size = images[i].getWidth();
            appendLittleEndian (bytes, (uint32_t) (size >= 256 ? 0 : size), 1); // 0 is 256
            appendLittleEndian (bytes, (uint32_t) (size >= 256 ? 0 : size), 1);
            appendLittleEndian (bytes, 0, 1); // no palette
            appendLittleEndian (bytes, 0, 1);
            appendLittleEndian (bytes, 1, 2);  // planes
            appendLittleEndian (bytes, 32, 2); // bits a pixel
            appendLittleEndian (bytes, (uint32_t) entries[i].getSize(), 4);
            appendLittleEndian (bytes, offset, 4);
            offset += (uint32_t) entries[i].getSize();
        }
        for (const auto& entry : entries)
            bytes.append (entry.getData(), entry.getSize());
        return bytes;
    }

    // The picture's pixels at the scale the pictures are being drawn for: 1
    // for the plain files, 2 for the "@2x" ones that screens above 100 % use.
    // The drawing code always speaks in the 1x picture's units.
    int pictureScale = 1;

    juce::Image drawn (int width, int height, const std::function<void (juce::Graphics&)>& draw)
    {
        juce::Image image (juce::Image::ARGB, width * pictureScale, height * pictureScale, true);
        juce::Graphics g (image);
        if (pictureScale != 1)
            g.addTransform (juce::AffineTransform::scale ((float) pictureScale));
        draw (g);
        return image;
    }

    //==========================================================================
    // Background: four coloured sections around the note display.

    void drawHeading (juce::Graphics& g, const juce::String& text, int left, int right, juce::Colour colour)
    {
        g.setColour (colour);
        g.setFont (labelFont().withHeight (19.0f).withExtraKerningFactor (0.06f));
        g.drawText (text, juce::Rectangle<int> (left, 5, right - left + 1, 22), juce::Justification::centred, false);
    }

    void drawNoteDisplay (juce::Graphics& g)
    {
        // Frame: 2 pixels wide, x 403 ... 720, y 2 ... 317.
        g.setColour (palette::frame);
        g.drawRect (403, 2, 318, 316, 2);

        // One dotted line per boundary between two pitch rows.
        for (int y = 28; y <= 288; y += 26)
            for (int x = 425; x <= 709; x += 4)
                g.fillRect (x, y, 2, 2);

        // Row names, each just under the line (or frame edge) of its row.
        const char* names[] = { "B", "A#", "A", "G#", "G", "F#", "F", "E", "D#", "D", "C#", "C" };
        g.setFont (labelFont().withHeight (11.0f));
        for (int row = 0; row < 12; ++row)
        {
            const int top = row == 0 ? 4 : 28 + 26 * (row - 1) + 2;
            g.drawText (names[row], juce::Rectangle<int> (408, top + 1, 16, 12), juce::Justification::centredLeft, false);
        }

        // Wordmark in the free corner below the last row.
        g.setFont (labelFont().withHeight (21.0f).withExtraKerningFactor (0.02f));
        g.drawText ("Velisto", juce::Rectangle<int> (560, 292, 152, 22), juce::Justification::centredRight, false);
    }

    juce::Image drawBackground()
    {
        return drawn (800, 320, [] (juce::Graphics& g)
        {
            g.setColour (palette::rhythm);  g.fillRect (0, 0, 159, 320);
            g.setColour (palette::divider); g.fillRect (159, 0, 2, 320);
            g.setColour (palette::pitch);   g.fillRect (161, 0, 158, 320);
            g.setColour (palette::divider); g.fillRect (319, 0, 2, 320);
            g.setColour (palette::synth);   g.fillRect (321, 0, 78, 320);
            g.setColour (palette::divider); g.fillRect (399, 0, 2, 320);
            g.setColour (palette::navy);    g.fillRect (401, 0, 399, 320);

            drawHeading (g, "RHYTHM", 0, 158, palette::black);
            drawHeading (g, "PITCH", 161, 318, palette::black);
            drawHeading (g, "SYNTH", 321, 398, palette::black);
            drawHeading (g, "LEVELS", 721, 799, palette::light);

            drawNoteDisplay (g);
        });
    }

    //==========================================================================
    // Knob: a dark disc with a light bar at twelve o'clock. The editor turns
    // the whole picture about its centre, so the bar is centred on x = 22.

    juce::Image drawKnob (juce::Colour centre, juce::Colour rim)
    {
        return drawn (44, 44, [centre, rim] (juce::Graphics& g)
        {
            const juce::Rectangle<float> disc { 1.0f, 1.0f, 42.0f, 42.0f };
            g.setGradientFill (juce::ColourGradient (centre, 22.0f, 22.0f, rim, 22.0f, 1.0f, true));
            g.fillEllipse (disc);

            // A faint edge keeps the disc readable on the dark panels.
            g.setColour (juce::Colours::white.withAlpha (0.10f));
            g.drawEllipse (disc.reduced (0.5f), 1.0f);

            g.setColour (palette::light);
            g.fillRoundedRectangle (20.5f, 4.0f, 3.0f, 8.0f, 1.0f);
        });
    }

    //==========================================================================
    // Buttons: a field with a light chevron in the middle.

    juce::Image drawChevronButton (int width, int height, juce::Colour field, bool pointsUp)
    {
        return drawn (width, height, [=] (juce::Graphics& g)
        {
            g.fillAll (field);

            const float cx = (float) width * 0.5f;
            const float cy = (float) height * 0.5f;
            const float halfWidth = 3.5f;
            const float halfHeight = 1.75f;
            const float tipY = pointsUp ? cy - halfHeight : cy + halfHeight;
            const float baseY = pointsUp ? cy + halfHeight : cy - halfHeight;

            juce::Path chevron;
            chevron.startNewSubPath (cx - halfWidth, baseY);
            chevron.lineTo (cx, tipY);
            chevron.lineTo (cx + halfWidth, baseY);

            g.setColour (palette::light);
            g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved,
                                                         juce::PathStrokeType::rounded));
        });
    }

    //==========================================================================
    // The app's icon: the editor in small. The three section colours as a band
    // on the left, the note display's navy with its dotted rows, and the string
    // the display draws from a sung note to an answered one.

    // The string the note display draws from a sung note (left, y0) up to an
    // answered one (right, y1): a wave of the given amplitude that narrows to
    // half of it on the way.
    juce::Path risingString (float left, float y0, float right, float y1, float amplitude, int waves)
    {
        juce::Path string;
        string.startNewSubPath (left, y0);
        for (int i = 1; i <= 60; ++i)
        {
            const float t = (float) i / 60.0f;
            const float x = left + (right - left) * t;
            const float y = y0 + (y1 - y0) * t
                          - amplitude * (1.0f - t * 0.5f)
                                * std::sin (juce::MathConstants<float>::twoPi * (float) waves * t);
            string.lineTo (x, y);
        }
        return string;
    }

    juce::Image drawAppIcon (int size)
    {
        return drawn (size, size, [size] (juce::Graphics& g)
        {
            const float s = (float) size;
            const juce::Rectangle<float> tile { s * 0.04f, s * 0.04f, s * 0.92f, s * 0.92f };
            const float corner = s * 0.18f;

            juce::Path shape;
            shape.addRoundedRectangle (tile, corner);
            g.saveState();
            g.reduceClipRegion (shape);
            g.setColour (palette::navy);
            g.fillRect (tile);
            const float band = tile.getWidth() * 0.13f;
            g.setColour (palette::rhythm); g.fillRect (tile.getX(), tile.getY(), band, tile.getHeight() / 3.0f);
            g.setColour (palette::pitch);  g.fillRect (tile.getX(), tile.getY() + tile.getHeight() / 3.0f, band, tile.getHeight() / 3.0f);
            g.setColour (palette::synth);  g.fillRect (tile.getX(), tile.getY() + tile.getHeight() * 2.0f / 3.0f, band, tile.getHeight() / 3.0f);

            // Dotted rows, as between the note display's pitch rows.
            const float left = tile.getX() + band + s * 0.06f, right = tile.getRight() - s * 0.06f;
            const float dot = juce::jmax (1.0f, s / 128.0f);
            g.setColour (palette::light.withAlpha (0.55f));
            for (int row = 1; row <= 5; ++row)
            {
                const float y = tile.getY() + tile.getHeight() * (float) row / 6.0f;
                for (float x = left; x < right; x += dot * 2.0f)
                    g.fillRect (x, y, dot, dot);
            }

            // The string: from the sung note's row, low, up to the answer's row.
            const float y0 = tile.getY() + tile.getHeight() * 5.0f / 6.0f;
            const float y1 = tile.getY() + tile.getHeight() * 2.0f / 6.0f;
            g.setColour (palette::light);
            g.strokePath (risingString (left, y0, right, y1, s * 0.05f, 5),
                          juce::PathStrokeType (s * 0.035f, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
            g.restoreState();

            g.setColour (palette::frame);
            g.drawRoundedRectangle (tile.reduced (s * 0.008f), corner, s * 0.016f);
        });
    }
    //==========================================================================
    // The Windows installer's pictures, in the editor's look: the navy of the
    // note display in its frame, with the section colours as a band down the
    // left (as on the icon), the icon and the wordmark.

    // The three section colours, top to bottom, in the given strip.
    void drawSectionBand (juce::Graphics& g, juce::Rectangle<int> strip)
    {
        const int third = strip.getHeight() / 3;
        g.setColour (palette::rhythm); g.fillRect (strip.removeFromTop (third));
        g.setColour (palette::pitch);  g.fillRect (strip.removeFromTop (third));
        g.setColour (palette::synth);  g.fillRect (strip);
    }

    // Dotted rows as between the note display's pitch rows, every `spacing`
    // pixels from `top` down to `bottom`.
    void drawDottedRows (juce::Graphics& g, int left, int right, int top, int bottom, int spacing)
    {
        g.setColour (palette::light.withAlpha (0.45f));
        for (int y = top; y <= bottom; y += spacing)
            for (int x = left; x <= right - 2; x += 4)
                g.fillRect (x, y, 2, 2);
    }

    // The welcome and finish pages' picture, down the left of the page:
    // 164 x 314, the size NSIS's modern interface shows unscaled.
    juce::Image drawInstallerWelcome()
    {
        return drawn (164, 314, [] (juce::Graphics& g)
        {
            g.fillAll (palette::navy);
            drawSectionBand (g, { 0, 0, 14, 314 });
            g.setColour (palette::divider);
            g.fillRect (14, 0, 2, 314);

            // The note display's frame, its rows and the string rising in them.
            g.setColour (palette::frame);
            g.drawRect (20, 4, 140, 306, 2);
            drawDottedRows (g, 28, 152, 178, 296, 26);
            g.setColour (palette::light);
            g.strokePath (risingString (32.0f, 282.0f, 148.0f, 200.0f, 9.0f, 4),
                          juce::PathStrokeType (4.0f, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));

            // The icon and the wordmark above them.
            g.drawImageAt (drawAppIcon (88), 90 - 44, 26);
            g.setColour (palette::light);
            g.setFont (labelFont().withHeight (30.0f).withExtraKerningFactor (0.02f));
            g.drawText ("Velisto", juce::Rectangle<int> (22, 120, 136, 34), juce::Justification::centred, false);
            g.setColour (palette::light.withAlpha (0.7f));
            g.setFont (valueFont().withHeight (12.0f));
            g.drawText ("VST3 plug-in and app", juce::Rectangle<int> (22, 152, 136, 16), juce::Justification::centred, false);
        });
    }

    // The header of the other pages, at their top left: 150 x 57.
    juce::Image drawInstallerHeader()
    {
        return drawn (150, 57, [] (juce::Graphics& g)
        {
            g.fillAll (palette::navy);
            drawSectionBand (g, { 0, 0, 6, 57 });
            g.setColour (palette::divider);
            g.fillRect (6, 0, 1, 57);
            g.drawImageAt (drawAppIcon (45), 12, 6);
            g.setColour (palette::light);
            g.setFont (labelFont().withHeight (24.0f).withExtraKerningFactor (0.02f));
            g.drawText ("Velisto", juce::Rectangle<int> (60, 12, 86, 32), juce::Justification::centredLeft, false);
        });
    }

}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    const juce::File folder = juce::File::getCurrentWorkingDirectory()
                                  .getChildFile (argc > 1 ? juce::String (argv[1]) : juce::String ("assets"));
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const juce::Colour knobCentre { 0xff1c1b1f };
    const juce::Colour knobRim { 0xff0f0e11 };

    // The editor's pictures, once at 1x and once at 2x ("name@2x.png").
    std::vector<std::pair<juce::String, juce::Image>> pictures;
    for (const int scale : { 1, 2 })
    {
        pictureScale = scale;
        const juce::String suffix = scale == 1 ? ".png" : "@2x.png";
        pictures.push_back ({ "uiv8" + suffix, drawBackground() });
        pictures.push_back ({ "1246-K" + suffix, drawKnob (knobCentre, knobRim) });
        pictures.push_back ({ "1246-K-selected" + suffix, drawKnob (palette::black, palette::black) });
        pictures.push_back ({ "up-button" + suffix, drawChevronButton (20, 12, palette::nearBlack, true) });
        pictures.push_back ({ "up-button-selected" + suffix, drawChevronButton (20, 12, palette::black, true) });
        pictures.push_back ({ "down-button" + suffix, drawChevronButton (20, 12, palette::nearBlack, false) });
        pictures.push_back ({ "down-button-selected" + suffix, drawChevronButton (20, 12, palette::black, false) });
        pictures.push_back ({ "dropdown-button" + suffix, drawChevronButton (20, 25, palette::nearBlack, false) });
        pictures.push_back ({ "dropdown-button-selected" + suffix, drawChevronButton (20, 25, palette::black, false) });
    }
    pictureScale = 1;
    pictures.push_back ({ "app/velisto.png", drawAppIcon (256) });

    // The installer's pictures, as the bytes of their files.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> installerFiles = {
        { "installer/welcome.bmp", bmpBytes (drawInstallerWelcome()) },
        { "installer/header.bmp", bmpBytes (drawInstallerHeader()) },
        { "installer/velisto.ico", icoBytes ({ drawAppIcon (16), drawAppIcon (32), drawAppIcon (48), drawAppIcon (256) }) },
    };

    for (const auto* subfolder : { "app", "installer" })
    {
        const auto child = folder.getChildFile (subfolder);
        if (! child.createDirectory())
        {
            std::cerr << "cannot create " << child.getFullPathName() << "\n";
            return 1;
        }
    }

    for (const auto& [name, image] : pictures)
    {
        const auto file = folder.getChildFile (name);
        if (! writePng (image, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << file.getFullPathName() << " " << image.getWidth() << "x" << image.getHeight()
                  << " " << file.getSize() << " bytes\n";
    }
    for (const auto& [name, bytes] : installerFiles)
    {
        const auto file = folder.getChildFile (name);
        if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << file.getFullPathName() << " " << file.getSize() << " bytes\n";
    }
    return 0;
}
