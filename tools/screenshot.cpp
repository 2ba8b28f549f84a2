// Loads the built Velisto.vst3 the way a DAW does, opens its editor in a
// window on the desktop and saves what the window shows as a PNG file.
//
//   velisto-screenshot [output.png] [bundle] [--scale S]
//   velisto-screenshot --show SECONDS [bundle] [--scale S] [--play-demo]
//
// The output defaults to docs/editor.png, the bundle to the one this build made.
// --scale asks the plug-in's view to draw at S times its size (1.25, 1.5, 2, as
// hosts do on screens set above 100 %), through the VST3 view's content scale.
// --scale display takes the scale from the display's resolution (its dots
// per inch over 96), as a DAW aware of the display's scale passes it on.
// --show only keeps the window, named "Velisto screenshot", on the screen for
// that long, for a picture taken from outside (the Windows build under Wine,
// where ImageMagick is not at hand, at the resolution Wine's display is set to).
// --play-demo first plays the built-in sung phrase through the plug-in (at
// 100 bpm, 44.1 kHz, 512-sample blocks, the sequencer's seed 11: the answer
// `velisto-render --seed 11` plays), so that the window holds an answer it
// keeps (for the note display's menu and its drag of the answer as MIDI).
// Needs a display; on a machine without one run it through scripts/with-display.sh.
// The hosted editor draws in the plug-in's own child window, which the host's
// component snapshot cannot see, so the window is read back from the screen by
// ImageMagick's import.

#include "tools/host/PluginHost.h"
#include "tools/host/Signals.h"

#include <iostream>
#include <map>

namespace
{
    // Counts the edit gestures the plug-in's view announces to the host for each control.
    struct GestureCount : public juce::AudioProcessorParameter::Listener
    {
        std::map<int, std::pair<int, int>> begunAndEnded;

        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int index, bool starting) override
        {
            auto& count = begunAndEnded[index];
            (starting ? count.first : count.second) += 1;
        }
    };

    // Lets the host and the plug-in (which runs its own events through the
    // host's loop) open, lay out and paint the window.
    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Reads the window's pixels off the screen, children included.
    juce::Image grabWindow (juce::ComponentPeer& peer, juce::String& error)
    {
        const auto grabbed = juce::File::createTempFile (".png");
        const auto windowId = juce::String ((juce::int64) (juce::pointer_sized_uint) peer.getNativeHandle());
        juce::ChildProcess import;
        if (! import.start (juce::StringArray { "import", "-window", windowId, "png:" + grabbed.getFullPathName() },
                            juce::ChildProcess::wantStdErr))
        {
            error = "cannot run ImageMagick's import";
            return {};
        }
        const auto messages = import.readAllProcessOutput();
        import.waitForProcessToFinish (30000);
        auto image = juce::ImageFileFormat::loadFrom (grabbed);
        grabbed.deleteFile();
        if (! image.isValid())
            error = "import could not read the window: " + messages.trim();
        return image;
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;
        return stream.openedOk() && png.writeImageToStream (image, stream);
    }

    int run (const juce::File& output, const juce::String& bundlePath, float scale, double showSeconds, bool playDemo)
    {
        juce::String error;
        auto instance = PluginHost::load (bundlePath, 44100.0, 512, error);
        if (instance == nullptr)
        {
            std::cerr << "velisto-screenshot: " << error << "\n";
            return 1;
        }
        instance->prepareToPlay (44100.0, 512);
        if (playDemo)
        {
            PluginHost::FixedTempoPlayHead playHead;
            PluginHost::setSequencerSeed (*instance, 11);
            PluginHost::render (*instance, Signals::demoPhrase (44100.0, 2), 512, 44100.0, playHead);
            pumpMessages (600); // the plug-in gathers what its voices played
            instance->setPlayHead (nullptr);
        }

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        if (editor == nullptr)
        {
            std::cerr << "velisto-screenshot: the plug-in made no editor\n";
            return 1;
        }

        // The host's scale reaches the plug-in as the view's content scale.
        if (scale != 1.0f)
            editor->setScaleFactor (scale);
        editor->setName ("Velisto screenshot");
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (false);
        pumpMessages (1500);

        int result = 1;
        GestureCount gestures;
        for (auto* parameter : instance->getParameters())
            parameter->addListener (&gestures);
        if (showSeconds > 0.0 && editor->getPeer() != nullptr)
        {
            const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
            std::cout << "velisto-screenshot: showing the editor, " << editor->getWidth() << " x " << editor->getHeight()
                      << " at a content scale of " << scale << "; the display: scale "
                      << (display != nullptr ? display->scale : 0.0) << ", " << (display != nullptr ? display->dpi : 0.0)
                      << " dpi" << std::endl;
            pumpMessages ((int) (showSeconds * 1000.0));
            // What the host holds after the window was used, one control a line.
            for (auto* parameter : instance->getParameters())
            {
                const auto count = gestures.begunAndEnded[parameter->getParameterIndex()];
                std::cout << "parameter: " << parameter->getName (64) << " = " << parameter->getCurrentValueAsText()
                          << "; gestures begun " << count.first << ", ended " << count.second << std::endl;
            }
            result = 0;
        }
        else if (auto* peer = editor->getPeer())
        {
            juce::String captureError;
            const auto image = grabWindow (*peer, captureError);
            if (! image.isValid())
                std::cerr << "velisto-screenshot: " << captureError << "\n";
            else if (! writePng (image, output))
                std::cerr << "velisto-screenshot: cannot write " << output.getFullPathName() << "\n";
            else
            {
                std::cout << output.getFullPathName() << " " << image.getWidth() << "x" << image.getHeight() << "\n";
                result = 0;
            }
        }
        else
        {
            std::cerr << "velisto-screenshot: the editor did not get a window\n";
        }

        for (auto* parameter : instance->getParameters())
            parameter->removeListener (&gestures);
        editor.reset();
        instance->releaseResources();
        instance.reset();
        pumpMessages (100);
        return result;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cerr << "velisto-screenshot: no display (run it through scripts/with-display.sh)\n";
        return 1;
    }

    juce::StringArray positional;
    float scale = 1.0f;
    double showSeconds = 0.0;
    bool playDemo = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--play-demo")
        {
            playDemo = true;
        }
        else if (arg == "--show" && i + 1 < argc)
        {
            showSeconds = juce::String (argv[++i]).getDoubleValue();
            if (! (showSeconds > 0.0 && showSeconds <= 600.0))
            {
                std::cerr << "velisto-screenshot: --show takes seconds from 0 to 600\n";
                return 2;
            }
        }
        else if (arg == "--scale" && i + 1 < argc && juce::String (argv[i + 1]) == "display")
        {
            ++i;
            const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
            scale = (float) (display->dpi / 96.0);
        }
        else if (arg == "--scale" && i + 1 < argc)
        {
            scale = juce::String (argv[++i]).getFloatValue();
            if (! (scale >= 0.5f && scale <= 4.0f))
            {
                std::cerr << "velisto-screenshot: --scale takes a number from 0.5 to 4\n";
                return 2;
            }
        }
        else
        {
            positional.add (arg);
        }
    }
    // With --show there is no output file: the first name is the bundle.
    if (showSeconds > 0.0)
        positional.insert (0, "");
    const auto output = juce::File::getCurrentWorkingDirectory()
                            .getChildFile (positional[0].isNotEmpty() ? positional[0] : juce::String ("docs/editor.png"));
    const juce::String bundle = positional.size() > 1 ? positional[1] : PluginHost::builtBundlePath();
    return run (output, bundle, scale, showSeconds, playDemo);
}
