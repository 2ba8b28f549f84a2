#include "processor/SessionRecorder.h"

#include <thread>

SessionRecorder::SessionRecorder() = default;

SessionRecorder::~SessionRecorder()
{
    stop();
}

bool SessionRecorder::start (const juce::File& inputFile, const juce::File& outputFile, double sampleRate, int channels,
                             juce::String& error)
{
    if (recording.load())
    {
        error = "it is recording already";
        return false;
    }
    if (sampleRate <= 0.0 || channels < 1)
    {
        error = "no audio is running";
        return false;
    }
    channels = std::min (channels, 2);

    auto open = [&] (const juce::File& file) -> std::unique_ptr<Writer>
    {
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (! stream->openedOk())
            return nullptr;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, 32, {}, 0));
        if (writer == nullptr)
            return nullptr;
        stream.release(); // the writer owns it now
        // Two seconds of audio between the audio thread and the file.
        return std::make_unique<Writer> (writer.release(), thread, (int) (2.0 * sampleRate));
    };
    auto input = open (inputFile);
    auto output = input != nullptr ? open (outputFile) : nullptr;
    if (input == nullptr || output == nullptr)
    {
        error = "cannot write \"" + (input == nullptr ? inputFile : outputFile).getFullPathName() + "\"";
        input.reset();
        inputFile.deleteFile();
        return false;
    }

    thread.startThread();
    inputWriter = std::move (input);
    outputWriter = std::move (output);
    rate = sampleRate;
    recordedChannels = channels;
    written = 0;
    lost = 0;
    activeInput = inputWriter.get();
    activeOutput = outputWriter.get();
    recording = true;
    return true;
}

void SessionRecorder::stop()
{
    if (! recording.exchange (false))
        return;
    activeInput = nullptr;
    activeOutput = nullptr;
    // The audio thread may still be handing over a block it took the writer for.
    while (writing.load() != 0)
        std::this_thread::yield();
    // Each writer writes what it still holds and finishes its file.
    inputWriter.reset();
    outputWriter.reset();
    thread.stopThread (2000);
}

double SessionRecorder::secondsRecorded() const noexcept
{
    return rate > 0.0 ? (double) written.load() / rate : 0.0;
}

void SessionRecorder::write (std::atomic<Writer*>& active, const juce::AudioBuffer<float>& buffer, bool counts) noexcept
{
    writing.fetch_add (1);
    if (auto* writer = active.load())
    {
        const int n = buffer.getNumSamples();
        // A mono layout into a stereo file (or the other way) takes the channels it has.
        const float* channels[2]
            = { buffer.getReadPointer (0), buffer.getReadPointer (std::min (1, buffer.getNumChannels() - 1)) };
        if (! writer->write (channels, n))
            lost.fetch_add (n);
        else if (counts)
            written.fetch_add (n);
    }
    writing.fetch_sub (1);
}
