// Draws the editor's pictures (background, knob, stepper and drop-down
// buttons) with JUCE's software renderer and writes them as PNG files into the
// folder given on the command line (default: ./assets). The plug-in embeds
// the files it finds there, so after a redraw the next build picks them up.

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include "editor/Fonts.h"

#include <functional>
#include <iostream>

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

    const std::pair<const char*, juce::Image> pictures[] = {
        { "uiv8.png", drawBackground() },
        { "1246-K.png", drawKnob (knobCentre, knobRim) },
        { "1246-K-selected.png", drawKnob (palette::black, palette::black) },
        { "up-button.png", drawChevronButton (20, 12, palette::nearBlack, true) },
        { "up-button-selected.png", drawChevronButton (20, 12, palette::black, true) },
        { "down-button.png", drawChevronButton (20, 12, palette::nearBlack, false) },
        { "down-button-selected.png", drawChevronButton (20, 12, palette::black, false) },
        { "dropdown-button.png", drawChevronButton (20, 25, palette::nearBlack, false) },
        { "dropdown-button-selected.png", drawChevronButton (20, 25, palette::black, false) },
    };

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
