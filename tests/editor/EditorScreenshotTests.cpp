#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

#ifndef VELISTO_SCREENSHOT_TOOL
 #error "VELISTO_SCREENSHOT_TOOL must name the velisto-screenshot program"
#endif

namespace
{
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
}
