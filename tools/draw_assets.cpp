// Draws the editor's pictures (background, knob, stepper and drop-down
// buttons) with JUCE's software renderer and writes them as PNG files into the
// folder given on the command line (default: ./assets). The plug-in embeds
// the files it finds there, so after a redraw the next build picks them up.
// The app's icon goes into the subfolder app/, which the plug-in does not embed:
// the app's build and the packages take it from there.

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

    juce::Image drawn (int width, int height, const std::function<void (juce::Graphics&)>& draw)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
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
            juce::Path string;
            const float y0 = tile.getY() + tile.getHeight() * 5.0f / 6.0f;
            const float y1 = tile.getY() + tile.getHeight() * 2.0f / 6.0f;
            string.startNewSubPath (left, y0);
            const int waves = 5;
            for (int i = 1; i <= 60; ++i)
            {
                const float t = (float) i / 60.0f;
                const float x = left + (right - left) * t;
                const float y = y0 + (y1 - y0) * t
                              - s * 0.05f * (1.0f - t * 0.5f)
                                    * std::sin (juce::MathConstants<float>::twoPi * (float) waves * t);
                string.lineTo (x, y);
            }
            g.setColour (palette::light);
            g.strokePath (string, juce::PathStrokeType (s * 0.035f, juce::PathStrokeType::curved,
                                                        juce::PathStrokeType::rounded));
            g.restoreState();

            g.setColour (palette::frame);
            g.drawRoundedRectangle (tile.reduced (s * 0.008f), corner, s * 0.016f);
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

    const std::vector<std::pair<const char*, juce::Image>> pictures = {
        { "uiv8.png", drawBackground() },
        { "1246-K.png", drawKnob (knobCentre, knobRim) },
        { "1246-K-selected.png", drawKnob (palette::black, palette::black) },
        { "up-button.png", drawChevronButton (20, 12, palette::nearBlack, true) },
        { "up-button-selected.png", drawChevronButton (20, 12, palette::black, true) },
        { "down-button.png", drawChevronButton (20, 12, palette::nearBlack, false) },
        { "down-button-selected.png", drawChevronButton (20, 12, palette::black, false) },
        { "dropdown-button.png", drawChevronButton (20, 25, palette::nearBlack, false) },
        { "dropdown-button-selected.png", drawChevronButton (20, 25, palette::black, false) },
        { "app/velisto.png", drawAppIcon (256) },
    };

    const auto appFolder = folder.getChildFile ("app");
    if (! appFolder.createDirectory())
    {
        std::cerr << "cannot create " << appFolder.getFullPathName() << "\n";
        return 1;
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
    return 0;
}
