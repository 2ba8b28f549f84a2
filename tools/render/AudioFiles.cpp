#include "tools/render/AudioFiles.h"

namespace AudioFiles
{
bool read (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "cannot read input \"" + file.getFullPathName() + "\": no such file";
        return false;
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        error = "cannot read input \"" + file.getFullPathName() + "\": not a supported audio file (WAV, AIFF, FLAC, Ogg Vorbis)";
        return false;
    }
    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        error = "input \"" + file.getFullPathName() + "\" has " + juce::String (reader->numChannels)
              + " channels; Velisto takes mono or stereo";
        return false;
    }
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = "input \"" + file.getFullPathName() + "\" is empty or too long";
        return false;
    }
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 384000.0)
    {
        error = "input \"" + file.getFullPathName() + "\" has an unsupported sample rate of " + juce::String (reader->sampleRate) + " Hz";
        return false;
    }
    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, true))
    {
        error = "cannot read input \"" + file.getFullPathName() + "\": read failed";
        return false;
    }
    sampleRate = reader->sampleRate;
    return true;
}

static juce::File temporaryFor (const juce::File& file)
{
    return file.getSiblingFile ("." + file.getFileName() + ".partial");
}

static bool moveIntoPlace (const juce::File& temporary, const juce::File& file, juce::String& error)
{
    if (! temporary.moveFileTo (file))
    {
        temporary.deleteFile();
        error = "cannot write \"" + file.getFullPathName() + "\"";
        return false;
    }
    return true;
}

static bool prepareDirectory (const juce::File& file, juce::String& error)
{
    if (file.isDirectory())
    {
        error = "cannot write \"" + file.getFullPathName() + "\": it is a directory";
        return false;
    }
    if (! file.getParentDirectory().createDirectory())
    {
        error = "cannot create the directory of \"" + file.getFullPathName() + "\"";
        return false;
    }
    return true;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error)
{
    if (! prepareDirectory (file, error))
        return false;
    const auto temporary = temporaryFor (file);
    temporary.deleteFile();
    {
        std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (temporary);
        if (! static_cast<juce::FileOutputStream*> (stream.get())->openedOk())
        {
            error = "cannot write \"" + file.getFullPathName() + "\"";
            return false;
        }
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
        if (writer == nullptr)
        {
            stream.reset();
            temporary.deleteFile();
            error = "cannot write \"" + file.getFullPathName() + "\" as WAV";
            return false;
        }
        stream.release(); // the writer owns it now
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        {
            writer.reset();
            temporary.deleteFile();
            error = "cannot write \"" + file.getFullPathName() + "\"";
            return false;
        }
    }
    return moveIntoPlace (temporary, file, error);
}

bool writeBytes (const juce::File& file, const void* data, size_t size, juce::String& error)
{
    if (! prepareDirectory (file, error))
        return false;
    const auto temporary = temporaryFor (file);
    if (! temporary.replaceWithData (data, size))
    {
        temporary.deleteFile();
        error = "cannot write \"" + file.getFullPathName() + "\"";
        return false;
    }
    return moveIntoPlace (temporary, file, error);
}
}
