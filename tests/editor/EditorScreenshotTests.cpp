#include "tests/support/EdgeEnergy.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <set>
#include <string>

#ifndef VELISTO_SCREENSHOT_TOOL
 #error "VELISTO_SCREENSHOT_TOOL must name the velisto-screenshot program"
#endif

namespace
{
    // The hosted editor's window as the screenshot tool saves it, at a host's scale.
    juce::Image screenshot (float scale)
    {
        const auto output = juce::File::createTempFile (".png");
        juce::ChildProcess tool;
        juce::StringArray command { VELISTO_SCREENSHOT_TOOL, output.getFullPathName() };
        if (scale != 1.0f)
            command.addArray (juce::StringArray { "--scale", juce::String (scale) });
        if (! tool.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return {};
        const auto toolOutput = tool.readAllProcessOutput();
        tool.waitForProcessToFinish (120000);
        EXPECT_EQ (tool.getExitCode(), 0u) << toolOutput;
        auto image = juce::ImageFileFormat::loadFrom (output);
        output.deleteFile();
        return image;
    }

    // The built bundle, loaded by the screenshot tool through the VST3 host,
    // shows its editor on the desktop; the saved picture is what a user sees.
    TEST (EditorScreenshot, HostedEditorShowsTheFullWindow)
    {
        const auto output = juce::File::createTempFile (".png");
        juce::ChildProcess tool;
        ASSERT_TRUE (tool.start (juce::StringArray { VELISTO_SCREENSHOT_TOOL, output.getFullPathName() },
                                 juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        const auto toolOutput = tool.readAllProcessOutput();
        ASSERT_TRUE (tool.waitForProcessToFinish (120000));
        ASSERT_EQ (tool.getExitCode(), 0u) << toolOutput;

        const auto image = juce::ImageFileFormat::loadFrom (output);
        output.deleteFile();
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), 800);
        EXPECT_EQ (image.getHeight(), 320);

        // Not blank: the sections, the controls and the text give many colours.
        std::set<juce::uint32> colours;
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                colours.insert (image.getPixelAt (x, y).getARGB());
        EXPECT_GT (colours.size(), 50u);

        // And they are the plug-in's own: the rhythm section's purple and the display's navy.
        EXPECT_EQ (image.getPixelAt (80, 303).getARGB(), 0xff8a61c1u);
        EXPECT_EQ (image.getPixelAt (450, 306).getARGB(), 0xff002352u);
    }

    // A host on a screen above 100 % sets the VST3 view's content scale: the
    // window is 800 x 320 times the scale, and its pictures are drawn for it,
    // sharper than the 100 % window magnified (what the screen showed before
    // the pictures came at twice the size).
    TEST (EditorScreenshot, AtAHostsScaleTheWindowGrowsAndItsPicturesStaySharp)
    {
        const auto plain = screenshot (1.0f);
        ASSERT_TRUE (plain.isValid());
        ASSERT_EQ (plain.getWidth(), 800);

        for (const float scale : { 1.25f, 1.5f, 2.0f })
        {
            SCOPED_TRACE ("at " + std::to_string (scale));
            const auto scaled = screenshot (scale);
            ASSERT_TRUE (scaled.isValid());
            EXPECT_EQ (scaled.getWidth(), juce::roundToInt (800 * scale));
            EXPECT_EQ (scaled.getHeight(), juce::roundToInt (320 * scale));

            const auto before = magnified (plain, { 0.0f, 0.0f, 800.0f, 320.0f }, 800, 320, scale);
            for (const auto& a : editorPictureAreas)
            {
                const auto area = (a.area.toFloat() * scale).getSmallestIntegerContainer();
                const double now = edgeEnergy (scaled, area), then = edgeEnergy (before, area);
                ASSERT_GT (then, 0.0) << a.what << ": something is drawn there";
                std::cout << "  " << scale << "x, " << a.what << ": edge energy " << now << " against " << then
                          << " magnified (" << now / then << " x)\n";
                EXPECT_GT (now, 1.3 * then) << a.what;
            }
        }
    }
}
