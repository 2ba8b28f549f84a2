// Writes and reads the app's settings file the way the app itself does (the
// framework's PropertiesFile), for the app's tests:
//
//   velisto_app_settings write FILE [--jack | --device TYPE:NAME] [--mute on|off] [--window X,Y] [--set ID=VALUE]...
//       a settings file with the JACK server's "system" ports (or the named
//       device of the named audio system) as the audio device, "mute audio
//       input" as given (left out: the app's default), the window's position, and the
//       plug-in's state with the given parameters (plain values) changed
//   velisto_app_settings print FILE
//       the device type, mute, window position and every parameter of the
//       saved state, one "key=value" line each (the state restored into a
//       fresh processor, as the app restores it)
#include "processor/PluginProcessor.h"

#include <iostream>

namespace
{
juce::PropertiesFile::Options fileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Velisto";
    options.filenameSuffix = ".settings";
    return options;
}

int usage()
{
    std::cerr << "usage: velisto_app_settings write FILE [--jack | --device TYPE:NAME] [--mute on|off] [--window X,Y] [--set ID=VALUE]...\n"
                 "       velisto_app_settings print FILE\n";
    return 2;
}

int write (const juce::File& file, const juce::StringArray& args)
{
    file.deleteFile();
    juce::PropertiesFile settings (file, fileOptions());
    Velisto_v3AudioProcessor processor;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--jack" || (arg == "--device" && hasValue))
        {
            const auto device = arg == "--jack" ? juce::String ("JACK:system") : args[++i];
            juce::XmlElement setup ("DEVICESETUP");
            setup.setAttribute ("deviceType", device.upToFirstOccurrenceOf (":", false, false));
            setup.setAttribute ("audioOutputDeviceName", device.fromFirstOccurrenceOf (":", false, false));
            setup.setAttribute ("audioInputDeviceName", device.fromFirstOccurrenceOf (":", false, false));
            settings.setValue ("audioSetup", &setup);
        }
        else if (arg == "--mute" && hasValue)
            settings.setValue ("shouldMuteInput", args[++i] == "on");
        else if (arg == "--window" && hasValue)
        {
            const auto xy = juce::StringArray::fromTokens (args[++i], ",", {});
            settings.setValue ("windowX", xy[0].getIntValue());
            settings.setValue ("windowY", xy[1].getIntValue());
        }
        else if (arg == "--set" && hasValue)
        {
            const auto setting = args[++i];
            juce::RangedAudioParameter* parameter = nullptr;
            for (auto* p : processor.AudioProcessor::getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                    if (ranged->getParameterID() == setting.upToFirstOccurrenceOf ("=", false, false))
                        parameter = ranged;
            if (parameter == nullptr)
            {
                std::cerr << "no parameter " << setting << "\n";
                return 2;
            }
            parameter->setValueNotifyingHost (
                parameter->convertTo0to1 (setting.fromFirstOccurrenceOf ("=", false, false).getFloatValue()));
        }
        else
            return usage();
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    settings.setValue ("filterState", state.toBase64Encoding());
    return settings.save() ? 0 : 1;
}

int print (const juce::File& file)
{
    if (! file.existsAsFile())
    {
        std::cerr << "no settings file " << file.getFullPathName() << "\n";
        return 1;
    }
    juce::PropertiesFile settings (file, fileOptions());
    if (auto setup = settings.getXmlValue ("audioSetup"))
        std::cout << "deviceType=" << setup->getStringAttribute ("deviceType") << "\n";
    if (settings.containsKey ("shouldMuteInput"))
        std::cout << "shouldMuteInput=" << (settings.getBoolValue ("shouldMuteInput") ? "on" : "off") << "\n";
    if (settings.containsKey ("windowX"))
        std::cout << "window=" << settings.getIntValue ("windowX") << "," << settings.getIntValue ("windowY") << "\n";

    juce::MemoryBlock state;
    if (state.fromBase64Encoding (settings.getValue ("filterState")) && state.getSize() > 0)
    {
        Velisto_v3AudioProcessor processor;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        for (auto* p : processor.AudioProcessor::getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                std::cout << ranged->getParameterID() << "="
                          << ranged->convertFrom0to1 (ranged->getValue()) << "\n";
    }
    return 0;
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args (argv + 1, argc - 1);
    if (args.size() < 2)
        return usage();
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    if (args[0] == "write")
        return write (file, juce::StringArray (args.begin() + 2, args.size() - 2));
    if (args[0] == "print")
        return print (file);
    return usage();
}
