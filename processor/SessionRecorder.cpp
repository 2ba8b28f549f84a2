/*
 * Records the app's input and output to two WAV files through lock-free rings. In write, the audio
 * thread copies each block into a track's ring, and a time-slice thread empties both rings into
 * their writers. start builds both tracks before it publishes them through the atomic active
 * pointers. stop withdraws the pointers, waits until no write is in progress, stops the thread and
 * drains what is left before the writers are destroyed.
 */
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
    // The files hold at most two channels; write maps the buffer's channels onto them.
    channels = std::min (channels, 2);

    auto open = [&] (const juce::File& file) -> std::unique_ptr<Track>
    {
        // An existing file is deleted first, because the stream would otherwise add to it.
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (! stream->openedOk())
            return nullptr;
        juce::WavAudioFormat wav;
        auto track = std::make_unique<Track>();
        track->writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, 32, {}, 0));
        if (track->writer == nullptr)
            return nullptr;
        stream.release(); // the writer owns it now
        // Two seconds of audio between the audio thread and the file.
        const int capacity = (int) (2.0 * sampleRate);
        track->fifo.setTotalSize (capacity);
        track->ring.setSize (channels, capacity);
        return track;
    };
    auto input = open (inputFile);
    auto output = input != nullptr ? open (outputFile) : nullptr;
    if (input == nullptr || output == nullptr)
    {
        error = "cannot write \"" + (input == nullptr ? inputFile : outputFile).getFullPathName() + "\"";
        input.reset();
        // If only the output fails, the input track already opened is closed and its file deleted.
        inputFile.deleteFile();
        return false;
    }

    inputTrack = std::move (input);
    outputTrack = std::move (output);
    rate = sampleRate;
    written = 0;
    lost = 0;
    // The tracks exist before the thread starts, because the drainer uses them without a check.
    // The active pointers, which the audio thread reads, are set only after that, and recording is
    // set last.
    thread.addTimeSliceClient (&drainer);
    thread.startThread();
    activeInput = inputTrack.get();
    activeOutput = outputTrack.get();
    recording = true;
    return true;
}

void SessionRecorder::stop()
{
    // exchange makes a second stop, or a stop before start, return at once, so the tracks are
    // reset only once.
    if (! recording.exchange (false))
        return;
    activeInput = nullptr;
    activeOutput = nullptr;
    // The audio thread may still be handing over a block it took the track for.
    while (writing.load() != 0)
        std::this_thread::yield();
    // Once the writer thread is out of its slice, what the rings still hold
    // is written here, and each writer finishes its file.
    thread.removeTimeSliceClient (&drainer);
    thread.stopThread (2000);
    for (auto* track : { inputTrack.get(), outputTrack.get() })
        track->drain();
    inputTrack.reset();
    outputTrack.reset();
}

void SessionRecorder::Track::drain()
{
    // Takes everything that is ready; the second part covers a stretch that wraps past the end of
    // the ring.
    const auto scope = fifo.read (fifo.getNumReady());
    if (scope.blockSize1 > 0)
        writer->writeFromAudioSampleBuffer (ring, scope.startIndex1, scope.blockSize1);
    if (scope.blockSize2 > 0)
        writer->writeFromAudioSampleBuffer (ring, scope.startIndex2, scope.blockSize2);
}

int SessionRecorder::Drainer::useTimeSlice()
{
    recorder.inputTrack->drain();
    recorder.outputTrack->drain();
    return 20;
}

double SessionRecorder::secondsRecorded() const noexcept
{
    return rate > 0.0 ? (double) written.load() / rate : 0.0;
}

void SessionRecorder::write (std::atomic<Track*>& active, const juce::AudioBuffer<float>& buffer, bool counts) noexcept
{
    // The count goes up before the pointer is read. After stop clears the pointers, a zero count
    // tells it that no block still holds a track.
    writing.fetch_add (1);
    if (auto* track = active.load())
    {
        const int n = buffer.getNumSamples();
        if (n > 0 && track->fifo.getFreeSpace() >= n)
        {
            const auto scope = track->fifo.write (n);
            // A mono layout into a stereo file (or the other way) takes the channels it has.
            for (int c = 0; c < track->ring.getNumChannels(); ++c)
            {
                // A mono buffer fills both channels of a stereo ring from its channel 0; a stereo
                // buffer going into a mono ring gives only its first channel.
                const int from = std::min (c, buffer.getNumChannels() - 1);
                track->ring.copyFrom (c, scope.startIndex1, buffer, from, 0, scope.blockSize1);
                track->ring.copyFrom (c, scope.startIndex2, buffer, from, scope.blockSize1, scope.blockSize2);
            }
            // Only input blocks are counted, so secondsRecorded measures the input.
            if (counts)
                written.fetch_add (n);
        }
        else if (n > 0)
        {
            // A block that does not fit whole is dropped whole: with 300 samples free, a
            // 512-sample block adds 512 to lost and nothing to the ring.
            lost.fetch_add (n);
        }
    }
    writing.fetch_sub (1);
}
