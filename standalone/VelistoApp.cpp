// The Velisto app: the plug-in's processor and editor in the framework's
// standalone window (audio settings, "mute audio input", settings file), with
// an application class of our own. The framework's default class saves the
// plug-in's state only when the window is closed; this one saves it on every
// way out (window closed, SIGTERM, Ctrl+C in a terminal, the system's quit),
// and when no audio device opens at the start it shows the audio settings
// instead of an app that is silent for no visible reason. Its title says which
// inputs the track comes from: one microphone is heard on both sides.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "processor/PluginProcessor.h"
#include "standalone/InputTitle.h"
#include "standalone/TerminationRequest.h"
#include "standalone/TitleBarLook.h"

namespace
{
class VelistoApp : public juce::JUCEApplication, private juce::Timer
{
public:
    VelistoApp()
    {
        // ~/.config/Velisto.settings on Linux, %APPDATA%\Velisto\Velisto.settings on
        // Windows: the audio device, "mute audio input", the window's position
        // and the plug-in's state.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#endif
        settings.setStorageParameters (options);
    }

    const juce::String getApplicationName() override
    {
        return JucePlugin_Name;
    }
    const juce::String getApplicationVersion() override
    {
        return JucePlugin_VersionString;
    }
    bool moreThanOneInstanceAllowed() override
    {
        return true;
    }
    void anotherInstanceStarted (const juce::String&) override { }

    void initialise (const juce::String&) override
    {
        // The window's own constructor opens the audio device saved last time
        // (or the system's default) and restores the plug-in's state.
        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.getUserSettings(), false);
        window->setLookAndFeel (&titleBarLook);
        window->setVisible (true);

        termination = std::make_unique<TerminationRequest> ([this] { systemRequestedQuit(); });

        if (window->getDeviceManager().getCurrentAudioDevice() == nullptr)
            showAudioSettingsForNoDevice();
        startTimerHz (4);
    }

    void systemRequestedQuit() override
    {
        // An open dialog (the audio settings, a file chooser) is closed first;
        // the quit is asked for again once it has gone.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
            return;
        }
        quit();
    }

    void shutdown() override
    {
        stopTimer();
        termination = nullptr;
        if (window != nullptr)
        {
            window->pluginHolder->savePluginState();
            // Closing the audio device stores its settings too.
            window->setLookAndFeel (nullptr);
            window = nullptr;
        }
        settings.saveIfNeeded();
    }

private:
    void timerCallback() override
    {
        if (window == nullptr)
            return;
        InputTitle::Inputs inputs;
        if (auto* device = window->getDeviceManager().getCurrentAudioDevice())
        {
            const auto active = device->getActiveInputChannels();
            const auto names = device->getInputChannelNames();
            for (int channel = 0; channel < names.size() && inputs.names.size() < 2; ++channel)
                if (active[channel])
                    inputs.names.add (names[channel]);
        }
        inputs.muted = (bool) window->pluginHolder->getMuteInputValue().getValue();
        if (auto* velisto = dynamic_cast<Velisto_v3AudioProcessor*> (window->pluginHolder->processor.get()))
            inputs.firstOnBothSides = velisto->isFirstInputOnBothSides();
        const auto title = InputTitle::make (getApplicationName(), inputs);
        if (window->getName() != title)
            window->setName (title);
    }

    // Nothing opened: with no audio system chosen the settings would show an
    // empty type box and nothing under it, so the first system (ALSA, Windows
    // Audio) is chosen, and its input and output lists show what there is.
    void showAudioSettingsForNoDevice()
    {
        auto& devices = window->getDeviceManager();
        if (devices.getCurrentAudioDeviceType().isEmpty() && ! devices.getAvailableDeviceTypes().isEmpty())
            devices.setCurrentAudioDeviceType (devices.getAvailableDeviceTypes().getFirst()->getTypeName(), true);
        window->pluginHolder->showAudioSettingsDialog();
    }

    juce::ApplicationProperties settings;
    TitleBarLook titleBarLook; // outlives the window
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<TerminationRequest> termination;
};
}

JUCE_CREATE_APPLICATION_DEFINE (VelistoApp)
