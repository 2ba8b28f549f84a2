#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

// The app's recording of a session: what comes in and what goes out, each
// into a WAV file (32-bit float, the audio's rate and channels), written by a
// background thread. The audio thread only copies its blocks into a ring of
// two seconds per file: no lock, no allocation, no waking of the writer,
// which empties the rings every 20 ms. (The framework's threaded writer
// signals its thread from the audio thread, which takes a lock.) When the
// writer falls behind by more than the ring, the samples it cannot take are
// counted as lost.
class SessionRecorder
{
public:
    SessionRecorder();
    ~SessionRecorder(); // stops, so that both files are complete

    // Message thread. Starts writing the two files (replacing them); false,
    // with a one-line error, when one cannot be written or it records already.
    bool start (const juce::File& inputFile, const juce::File& outputFile, double sampleRate, int channels, juce::String& error);
    // Ends both files properly; nothing when it is not recording.
    void stop();
    bool isRecording() const noexcept { return recording.load(); }
    double secondsRecorded() const noexcept;
    juce::int64 samplesLost() const noexcept { return lost.load(); }

    // Audio thread: the block as it came in, then as it goes out.
    void writeInput (const juce::AudioBuffer<float>& buffer) noexcept { write (activeInput, buffer, true); }
    void writeOutput (const juce::AudioBuffer<float>& buffer) noexcept { write (activeOutput, buffer, false); }

private:
    // One file and the ring between the audio thread and its writer.
    struct Track
    {
        std::unique_ptr<juce::AudioFormatWriter> writer;
        juce::AbstractFifo fifo { 1 };
        juce::AudioBuffer<float> ring;
        void drain(); // writer's thread: writes what the ring holds
    };
    // Empties both rings, a slice of the writer thread every 20 ms.
    struct Drainer : juce::TimeSliceClient
    {
        explicit Drainer (SessionRecorder& r) : recorder (r) { }
        int useTimeSlice() override;
        SessionRecorder& recorder;
    };

    void write (std::atomic<Track*>& active, const juce::AudioBuffer<float>& buffer, bool counts) noexcept;

    juce::TimeSliceThread thread { "Velisto recording" };
    Drainer drainer { *this };
    std::unique_ptr<Track> inputTrack, outputTrack;
    std::atomic<Track*> activeInput { nullptr }, activeOutput { nullptr };
    std::atomic<int> writing { 0 }; // the audio thread is inside write()
    std::atomic<bool> recording { false };
    std::atomic<juce::int64> written { 0 }, lost { 0 };
    double rate = 0.0;
};
