// Loads the built Velisto.vst3 the way a DAW does, opens its editor in a
// window on the desktop and saves what the window shows as a PNG file.
//
//   velisto-screenshot [output.png] [bundle]
//
// The output defaults to docs/editor.png, the bundle to the one this build made.
// Needs an X display (run it under xvfb-run -a on a machine without one).

#include "tools/X11Display.h"
#include "tools/host/PluginHost.h"

#include <iostream>

namespace
{
    // Lets the host and the plug-in (which runs its own events through the
    // host's loop) open, lay out and paint the window.
    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    juce::Image toImage (const CapturedPixels& pixels)
    {
        juce::Image image (juce::Image::RGB, pixels.width, pixels.height, false);
        const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                bitmap.setPixelColour (x, y, juce::Colour (pixels.argb[(size_t) (y * pixels.width + x)]));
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

    int run (const juce::File& output, const juce::String& bundlePath)
    {
        juce::String error;
        auto instance = PluginHost::load (bundlePath, 44100.0, 512, error);
        if (instance == nullptr)
        {
            std::cerr << "velisto-screenshot: " << error << "\n";
            return 1;
        }
        instance->prepareToPlay (44100.0, 512);

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        if (editor == nullptr)
        {
            std::cerr << "velisto-screenshot: the plug-in made no editor\n";
            return 1;
        }

        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (false);
        pumpMessages (1500);

        int result = 1;
        if (auto* peer = editor->getPeer())
        {
            CapturedPixels pixels;
            std::string captureError;
            const auto window = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();
            if (captureWindow (window, editor->getWidth(), editor->getHeight(), pixels, captureError))
            {
                if (writePng (toImage (pixels), output))
                {
                    std::cout << output.getFullPathName() << " " << pixels.width << "x" << pixels.height << "\n";
                    result = 0;
                }
                else
                {
                    std::cerr << "velisto-screenshot: cannot write " << output.getFullPathName() << "\n";
                }
            }
            else
            {
                std::cerr << "velisto-screenshot: " << captureError << "\n";
            }
        }
        else
        {
            std::cerr << "velisto-screenshot: the editor did not get a window\n";
        }

        editor.reset();
        instance->releaseResources();
        instance.reset();
        pumpMessages (100);
        return result;
    }
}

int main (int argc, char** argv)
{
    if (! internWindowManagerAtoms())
    {
        std::cerr << "velisto-screenshot: no X display (run it under xvfb-run -a)\n";
        return 1;
    }
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    const auto output = juce::File::getCurrentWorkingDirectory()
                            .getChildFile (argc > 1 ? juce::String (argv[1]) : juce::String ("docs/editor.png"));
    const juce::String bundle = argc > 2 ? juce::String (argv[2]) : PluginHost::builtBundlePath();
    return run (output, bundle);
}
