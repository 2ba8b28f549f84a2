// The app's recording: what came in and what went out, each into a 32-bit
// float WAV file at the audio's rate, sample for sample, with the files
// complete once it stops; a second start, an unwritable place and no audio
// refused with a reason.
#include "processor/SessionRecorder.h"
#include "tests/support/DirectProcessor.h"
#include "tools/host/Signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::File folder = juce::File::createTempFile ("velisto-recording");
};

// A WAV file's samples, rate and bits, read back by the framework's reader.
struct ReadBack
{
    juce::AudioBuffer<float> samples;
    double rate = 0.0;
    unsigned int bits = 0;
    bool floatingPoint = false;
};

ReadBack readWav (const juce::File& file)
{
    ReadBack result;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return result;
    result.rate = reader->sampleRate;
    result.bits = reader->bitsPerSample;
    result.floatingPoint = reader->usesFloatingPointData;
    result.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&result.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return result;
}
} // namespace

TEST (SessionRecorder, RecordsTheInputAndTheOutputSampleForSample)
{
    TempFolder temp;
    DirectProcessor direct (48000.0, 256);
    direct.set (ParameterIds::voices, 3);
    const auto input = Signals::demoPhrase (48000.0, 2);
    const int length = 3 * 48000;
    juce::AudioBuffer<float> phrase (2, length);
    for (int ch = 0; ch < 2; ++ch)
        phrase.copyFrom (ch, 0, input, ch, 0, length);

    auto& recorder = direct.processor.getRecorder();
    juce::String error;
    ASSERT_TRUE (recorder.start (temp.file ("in.wav"), temp.file ("out.wav"), 48000.0, 2, error)) << error;
    EXPECT_FALSE (recorder.start (temp.file ("a.wav"), temp.file ("b.wav"), 48000.0, 2, error));
    EXPECT_EQ (error, "it is recording already");
    // At ten times real time, as a fast audio device might run: the writer
    // keeps two seconds of audio in hand, not a whole render's.
    const auto output = direct.run (phrase, [] (int) { std::this_thread::sleep_for (std::chrono::microseconds (533)); });
    EXPECT_NEAR (recorder.secondsRecorded(), 3.0, 1e-9);
    recorder.stop();
    recorder.stop(); // a second stop does nothing
    EXPECT_FALSE (recorder.isRecording());
    EXPECT_EQ (recorder.samplesLost(), 0);

    const struct
    {
        const char* file;
        const juce::AudioBuffer<float>& expected;
    } files[] = { { "in.wav", phrase }, { "out.wav", output } };
    for (const auto& f : files)
    {
        SCOPED_TRACE (f.file);
        const auto read = readWav (temp.file (f.file));
        EXPECT_EQ (read.rate, 48000.0);
        EXPECT_EQ (read.bits, 32u);
        EXPECT_TRUE (read.floatingPoint);
        ASSERT_EQ (read.samples.getNumChannels(), 2);
        ASSERT_EQ (read.samples.getNumSamples(), length);
        int differing = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                differing += read.samples.getSample (ch, i) != f.expected.getSample (ch, i) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
    EXPECT_GT (output.getMagnitude (0, length), 0.0f);

    // Blocks after the stop go nowhere; the files stay as they were.
    const auto sizeBefore = temp.file ("out.wav").getSize();
    direct.run (phrase);
    EXPECT_EQ (temp.file ("out.wav").getSize(), sizeBefore);
}

TEST (SessionRecorder, RefusesWhatItCannotDoAndSaysWhy)
{
    TempFolder temp;
    ASSERT_TRUE (temp.file ("plain").replaceWithText ("x"));
    SessionRecorder recorder;
    juce::String error;
    EXPECT_FALSE (recorder.start (temp.file ("plain/in.wav"), temp.file ("out.wav"), 48000.0, 2, error));
    EXPECT_EQ (error, "cannot write \"" + temp.file ("plain/in.wav").getFullPathName() + "\"");
    EXPECT_FALSE (recorder.start (temp.file ("in.wav"), temp.file ("plain/out.wav"), 48000.0, 2, error));
    EXPECT_EQ (error, "cannot write \"" + temp.file ("plain/out.wav").getFullPathName() + "\"");
    EXPECT_FALSE (temp.file ("in.wav").exists()) << "no half of a recording is left";
    EXPECT_FALSE (recorder.start (temp.file ("in.wav"), temp.file ("out.wav"), 0.0, 2, error));
    EXPECT_EQ (error, "no audio is running");
    EXPECT_FALSE (recorder.isRecording());
}
