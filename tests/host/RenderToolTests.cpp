// velisto-render, run as a user runs it.
#include "tests/support/DirectProcessor.h"
#include "tools/host/Measure.h"
#include "tools/host/PluginHost.h"
#include "tools/host/Signals.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Result of one run of a program. exitCode keeps -1 when the process could not be started, so a
// failed start never matches exit 0 or any of the codes 2 to 5 that the tests expect.
struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

// Runs the program with the given arguments and captures stdout and stderr together in one string.
// The message checks and the one-line check therefore see whatever the tool printed on either
// stream. It waits at most two minutes for the process to end.
RunResult runProgram (const juce::String& program, const juce::StringArray& args)
{
    juce::StringArray command;
    command.add (program);
    command.addArray (args);
    juce::ChildProcess process;
    RunResult result;
    // If the process cannot be started, the result keeps exitCode -1 and empty output, and the
    // caller's EXPECT on the exit code reports it.
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;
    // The output is drained before waiting. A child that writes more than a pipe holds is then not
    // left blocked while the test waits for it to finish.
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    // getExitCode returns an unsigned value; the cast lets it compare with the plain int codes in
    // the cases.
    result.exitCode = (int) process.getExitCode();
    return result;
}

// Runs the velisto-render binary that the build names through VELISTO_RENDER_PATH, with the same
// capture and time limit as runProgram.
RunResult runRender (const juce::StringArray& args)
{
    return runProgram (VELISTO_RENDER_PATH, args);
}

// A scratch folder for one test. createTempFile yields a unique path that does not exist yet, and
// the constructor makes it a directory. The destructor removes it with everything inside, also
// when an ASSERT returns early from the test.
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    // Only builds a path inside the folder; nothing is created on disk until a caller writes to
    // it.
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::File folder = juce::File::createTempFile ("velisto-render-test");
};

// Writes audio as a WAV file at the given rate and bit depth. At the default 32 bits the samples
// reach the file unchanged, and the sample-exact comparison with the directly driven processor
// relies on that.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits = 32)
{
    // Deleted first so that the new stream starts an empty file instead of writing after bytes
    // left from an earlier file of that name.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    // An ASSERT inside a void helper only returns from the helper; the calling test carries on and
    // fails later on the missing file.
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// An audio file whose header promises `frames` frames while the file holds only
// `framesKept` of them and `extraBytes` of the next: the data is the last chunk
// JUCE's writers write, so cutting the file's end cuts the data.
void writeCutShort (const juce::File& file, juce::AudioFormat& format, int channels, int bits, double rate,
                    int frames, int framesKept, int extraBytes = 0)
{
    // Same reason as in writeWav: the writer must start from an empty file.
    file.deleteFile();
    juce::AudioBuffer<float> audio (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, 0.25f * std::sin (0.05f * (float) i));
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) channels, bits, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }
    // Bytes per frame for integer PCM. For cut24.wav: 2 channels × 24 bits / 8 = 6 bytes, so
    // removing 36000 frames drops 216000 bytes, and extraBytes 4 then keeps part of one more
    // frame.
    const juce::int64 frameBytes = channels * bits / 8;
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // The size goes through int64 so that the subtraction is signed. For cut.wav: 1 channel × 4
    // bytes × (44100 − 11025) = 132300 bytes come off the end, which leaves 11025 whole frames.
    bytes.setSize ((size_t) ((juce::int64) bytes.getSize() - (frames - framesKept) * frameBytes + extraBytes));
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// A WAV whose data chunk claims 0xFFFFFFFF bytes, as a recorder that stopped
// before finishing its header leaves it, with a second of audio after it.
void writeUnfinishedWav (const juce::File& file, double rate)
{
    // One second of mono tone at 32 bits, so each frame takes 4 bytes. The claimed size of
    // 0xFFFFFFFF bytes then gives 4294967295 / 4 = 1073741823 whole frames. At 44100 Hz that is
    // the 24347.887 s the expected message quotes.
    writeWav (file, Signals::harmonicTone (220.0, 1.0, rate, 1), rate);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto* data = static_cast<char*> (bytes.getData());
    // The first "data" in the file is taken as the data chunk's tag. "data" + 4 points past its
    // fourth character, so the search pattern leaves out the terminating null.
    const auto* found = std::search (data, data + bytes.getSize(), "data", "data" + 4);
    ASSERT_NE (found, data + bytes.getSize());
    // Overwrites the four size bytes that follow the tag. data + (found - data) turns the const
    // result of the search back into a writable pointer.
    std::fill (data + (found - data) + 4, data + (found - data) + 8, (char) 0xff);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// Reads a whole WAV file into a buffer. When the file is missing or cannot be read as WAV, it
// returns an empty buffer (no channels, no samples), so callers fail on sizes instead of crashing.
juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    juce::AudioBuffer<float> audio;
    if (reader != nullptr)
    {
        // Allocated from the reader's own channel count and length, so the buffer mirrors the file
        // exactly. The size checks in the tests compare against this.
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }
    return audio;
}
}

// The tool and DirectProcessor both use 300-sample blocks, which is not a power of two. Their
// block boundaries therefore line up exactly, and the two outputs can be compared bit for bit. At
// 48 kHz the 4 s input makes 640 such blocks.
TEST (RenderTool, OutputMatchesTheProcessorDrivenDirectlyWithTheSameBlocksAndSettings)
{
    TempFolder temp;
    const double rate = 48000.0;
    const int block = 300;
    auto input = Signals::harmonicTone (196.0, 3.0, rate, 2);
    // The second of silence after the tone also checks the tail that the voices leave once the
    // input stops.
    Signals::appendSilence (input, 1.0, rate);
    writeWav (temp.file ("in.wav"), input, rate);

    // Each option appears once more below as a direct setting. The choice controls are given by
    // their text here (Root=Eb, Feel=2x) and by index below (3 and 2), so the tool must map text
    // to those indices.
    const auto result = runRender ({ temp.file ("in.wav").getFullPathName(), "-o", temp.file ("out.wav").getFullPathName(),
                                     "--block", juce::String (block), "--tempo", "123", "-q",
                                     "--set", "Chaos=0", "--set", "Voices=3", "--set", "Mix=0.7", "--set", "Root=Eb",
                                     "--set", "Feel=2x", "--set", "Volume=-0.2" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto rendered = readWav (temp.file ("out.wav"));
    ASSERT_EQ (rendered.getNumChannels(), 2);
    ASSERT_EQ (rendered.getNumSamples(), input.getNumSamples());

    DirectProcessor direct (rate, block, 2);
    // --tempo 123 reaches the plug-in as the host tempo; the direct run sets the same tempo on its
    // play head.
    direct.playHead.bpm = 123.0;
    direct.set ("Chaos", 0.0f);
    direct.set ("Voices", 3.0f);
    direct.set ("Mix", 0.7f);
    direct.set ("Root", 3.0f);
    direct.set ("Feel", 2.0f);
    direct.set ("Volume", -0.2f);
    const auto expected = direct.run (input);

    // Guards against a vacuous pass: two silent outputs would be equal too.
    EXPECT_GT (Measure::peak (expected, 0, expected.getNumSamples()), 0.01f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

// Each bad invocation must print exactly one line starting with the tool's name and exit with the
// case's code. In these cases code 2 marks a bad argument, 3 an unusable input, 4 an output that
// cannot be written, and 5 a bundle that cannot be loaded. Neither the output nor a hidden partial
// file beside it may be left behind.
TEST (RenderTool, BadArgumentsGiveOneClearLineAnExitCodeAndNoOutputFile)
{
    TempFolder temp;
    // A valid mono input, used by the argument cases so that only the argument under test is at
    // fault.
    writeWav (temp.file ("mono.wav"), Signals::harmonicTone (220.0, 0.2, 44100.0, 1), 44100.0);
    temp.file ("notaudio.wav").replaceWithText ("this is not audio");
    // A text file handed to --load-state, to be refused as not being a Velisto state file.
    temp.file ("foreign.state").replaceWithText ("VC2!garbage");
    // Four channels of silence. The tool refuses the channel count, and the message must name it.
    juce::AudioBuffer<float> quad (4, 1000);
    quad.clear();
    writeWav (temp.file ("quad.wav"), quad, 44100.0);
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    writeCutShort (temp.file ("cut.wav"), wav, 1, 32, 44100.0, 44100, 11025);
    writeCutShort (temp.file ("cut24.wav"), wav, 2, 24, 48000.0, 48000, 12000, 4); // and part of a frame
    // Keeps 0 of 22050 frames: 2 channels × 2 bytes × 22050 = 88200 bytes come off, which leaves
    // the header and no audio.
    writeCutShort (temp.file ("cut.aiff"), aiff, 2, 16, 44100.0, 22050, 0);
    writeUnfinishedWav (temp.file ("unfinished.wav"), 44100.0);
    // A valid WAV header that promises 0 samples, as opposed to zero.wav, which has no bytes at
    // all. The two get different messages.
    writeWav (temp.file ("silent.wav"), juce::AudioBuffer<float> (1, 0), 44100.0);
    temp.file ("zero.wav").create();
    // The expected messages quote the full input path, so they are built from the same folder.
    auto path = [&] (const char* name) { return temp.file (name).getFullPathName(); };

    const auto in = temp.file ("mono.wav").getFullPathName();
    const auto out = temp.file ("out.wav").getFullPathName();
    struct Case { juce::StringArray args; int exitCode; juce::String message; };
    const Case cases[] = {
        { { in, "-o", out, "--set", "Nonsense=1" }, 2, "unknown parameter ID \"Nonsense\"" },
        { { in, "-o", out, "--set", "Voices=9" }, 2, "Voices=9 is out of range (1 ... 5)" },
        { { in, "-o", out, "--set", "Voices=2.5" }, 2, "Voices takes a whole number" },
        { { in, "-o", out, "--set", "Root=H" }, 2, "Root has no choice \"H\"" },
        { { in, "-o", out, "--set", "Chaos=lots" }, 2, "Chaos takes a number" },
        { { in, "-o", out, "--set", "Chaos" }, 2, "--set takes ID=VALUE" },
        { { in, "-o", out, "--block", "0" }, 2, "--block takes a whole number from 1 to 8192" },
        { { in, "-o", out, "--tempo", "fast" }, 2, "--tempo takes a number" },
        { { in, "-o", out, "--tempo", "0" }, 2, "--tempo 0 is out of range" },
        { { in, "-o", out, "--tempo-change", "8" }, 2, "--tempo-change takes SECONDS:BPM" },
        { { in, "-o", out, "--tempo-change", "8:0" }, 2, "--tempo-change takes SECONDS:BPM" },
        { { in, "-o", out, "--tempo-change", "-1:120" }, 2, "--tempo-change takes SECONDS:BPM" },
        { { in, "-o", out, "--frobnicate" }, 2, "unknown option --frobnicate" },
        { { in, "-o", out, "--seed", "1.5" }, 2, "--seed takes a whole number" },
        { { in, "-o" }, 2, "-o needs a value" },
        { { temp.file ("missing.wav").getFullPathName(), "-o", out }, 3, "no such file" },
        { { temp.file ("notaudio.wav").getFullPathName(), "-o", out }, 3, "not a supported audio file" },
        { { temp.file ("quad.wav").getFullPathName(), "-o", out }, 3, "has 4 channels" },
        { { path ("cut.wav"), "-o", out }, 3, "input \"" + path ("cut.wav") + "\" is cut short: its header promises "
              "44100 samples (1.000 s), the file holds 11025 samples (0.250 s), 33075 samples (0.750 s) are missing" },
        { { path ("cut24.wav"), "-o", out }, 3, "input \"" + path ("cut24.wav") + "\" is cut short: its header promises "
              "48000 samples (1.000 s), the file holds 12000 samples (0.250 s), 36000 samples (0.750 s) are missing" },
        { { path ("cut.aiff"), "-o", out }, 3, "input \"" + path ("cut.aiff") + "\" is cut short: its header promises "
              "22050 samples (0.500 s), the file holds 0 samples (0.000 s), 22050 samples (0.500 s) are missing" },
        { { path ("unfinished.wav"), "-o", out }, 3, "input \"" + path ("unfinished.wav") + "\" is cut short: its header "
              "promises 1073741823 samples (24347.887 s), the file holds 44100 samples (1.000 s)" },
        { { path ("silent.wav"), "-o", out }, 3, "input \"" + path ("silent.wav") + "\" holds no audio: its header promises 0 samples" },
        { { path ("zero.wav"), "-o", out }, 3, "input \"" + path ("zero.wav") + "\" is an empty file (0 bytes)" },
        { { in, "-o", out, "--load-state", temp.file ("foreign.state").getFullPathName() }, 3, "is not a Velisto state file" },
        { { in, "-o", out, "--load-state", temp.file ("none.state").getFullPathName() }, 3, "cannot read state file" },
        { { in, "-o", temp.folder.getFullPathName() }, 4, "it is a directory" },
        { { in, "-o", out, "--bundle", temp.file ("Nothing.vst3").getFullPathName() }, 5, "cannot load the plug-in" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto result = runRender (c.args);
        EXPECT_EQ (result.exitCode, c.exitCode);
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_TRUE (result.output.startsWith ("velisto-render: ")) << result.output;
        // trim drops the trailing newline, so any newline still found means the tool printed more
        // than one line.
        EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << "one line: " << result.output;
        // Checked after every case, so each refusal must leave no output behind, not only the
        // first.
        EXPECT_FALSE (temp.file ("out.wav").exists());
        EXPECT_FALSE (temp.file (".out.wav.partial").exists());
    }
}

// State saved by one run, loaded by a second and saved again must be byte-identical. The XML
// inside holds each choice as its index.
TEST (RenderTool, SavedStateLoadsBackAndChoicesTakeIndexOrText)
{
    TempFolder temp;
    writeWav (temp.file ("in.wav"), Signals::harmonicTone (220.0, 0.5, 44100.0, 1), 44100.0);
    const auto in = temp.file ("in.wav").getFullPathName();

    auto saved = runRender ({ in, "-q", "-o", temp.file ("a.wav").getFullPathName(), "--set", "Root=Eb", "--set", "Feel=0",
                              "--set", "Reps=7", "--save-state", temp.file ("a.state").getFullPathName() });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    auto resaved = runRender ({ in, "-q", "-o", temp.file ("b.wav").getFullPathName(),
                                "--load-state", temp.file ("a.state").getFullPathName(),
                                "--save-state", temp.file ("b.state").getFullPathName() });
    ASSERT_EQ (resaved.exitCode, 0) << resaved.output;

    juce::MemoryBlock a, b;
    ASSERT_TRUE (temp.file ("a.state").loadFileAsData (a));
    ASSERT_TRUE (temp.file ("b.state").loadFileAsData (b));
    // Equal bytes show that loading restored every control, not just the three that were set.
    EXPECT_EQ (a, b);
    // The state file is JUCE's binary-wrapped XML; each control is a child element with an "id"
    // and a plain "value".
    const auto xml = juce::AudioProcessor::getXmlFromBinary (a.getData(), (int) a.getSize());
    ASSERT_NE (xml, nullptr);
    // Root=Eb is stored as index 3, while Feel=0 was given as an index directly. Both text and
    // index are accepted for choices.
    EXPECT_EQ (xml->getChildByAttribute ("id", "Root")->getDoubleAttribute ("value"), 3.0);
    EXPECT_EQ (xml->getChildByAttribute ("id", "Feel")->getDoubleAttribute ("value"), 0.0);
    EXPECT_EQ (xml->getChildByAttribute ("id", "Reps")->getDoubleAttribute ("value"), 7.0);

    // --set goes on top of --load-state: the one control changes, the rest stays as loaded.
    auto changed = runRender ({ in, "-q", "-o", temp.file ("c.wav").getFullPathName(), "--set", "Root=F#",
                                "--load-state", temp.file ("a.state").getFullPathName(),
                                "--save-state", temp.file ("c.state").getFullPathName() });
    ASSERT_EQ (changed.exitCode, 0) << changed.output;
    juce::MemoryBlock c;
    ASSERT_TRUE (temp.file ("c.state").loadFileAsData (c));
    const auto cXml = juce::AudioProcessor::getXmlFromBinary (c.getData(), (int) c.getSize());
    ASSERT_NE (cXml, nullptr);
    // F# is stored as index 6; Feel and Reps keep the values loaded from a.state.
    EXPECT_EQ (cXml->getChildByAttribute ("id", "Root")->getDoubleAttribute ("value"), 6.0);
    EXPECT_EQ (cXml->getChildByAttribute ("id", "Feel")->getDoubleAttribute ("value"), 0.0);
    EXPECT_EQ (cXml->getChildByAttribute ("id", "Reps")->getDoubleAttribute ("value"), 7.0);
}

// --seed repeats a render note for note; without it, or with another seed,
// the random draws of a Chaos of 100 % differ.
TEST (RenderTool, TheSameSeedRepeatsARenderAndAnotherChangesIt)
{
    TempFolder temp;
    // Renders without an input path, so all four runs share whatever input the tool uses when none
    // is given. Chaos at 1 makes the random draws audible in the result.
    auto render = [&] (const juce::String& name, juce::StringArray extra) {
        juce::StringArray args { "-q", "-o", temp.file (name).getFullPathName(), "--set", "Chaos=1", "--set", "Voices=3" };
        args.addArray (extra);
        const auto result = runRender (args);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return readWav (temp.file (name));
    };
    // Compares bit patterns with memcmp, which is stricter than ==: 0.0 and −0.0 differ and so
    // would any NaN. Buffers of different shapes are never the same.
    auto same = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) {
        if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
            return false;
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;
        return true;
    };
    const auto first = render ("a.wav", { "--seed", "42" });
    const auto again = render ("b.wav", { "--seed", "42" });
    const auto other = render ("c.wav", { "--seed", "43" });
    const auto unseeded = render ("d.wav", {});
    // Guards against silent renders, which would make the seed comparisons equal whatever the
    // seed.
    ASSERT_GT (Measure::peak (first, 0, first.getNumSamples()), 0.01f);
    EXPECT_TRUE (same (first, again));
    EXPECT_FALSE (same (first, other));
    // The unseeded run differs from seed 42, so a run without --seed does not fall back to that
    // seed.
    EXPECT_FALSE (same (first, unseeded));
}

// Every input format the help names, mono and stereo, at several rates: the
// output is 32-bit float WAV at the input's rate with its channels and
// length, and at Mix 0 it is the input as the format decodes it.
TEST (RenderTool, ReadsWavAiffFlacAndOggAndWritesFloatWavAtTheInputsRateAndChannels)
{
    // For each of five format and depth pairs and two layouts (mono at 22.05 kHz, stereo at 96
    // kHz), this writes a tone, renders it at Mix 0 and compares the result with what JUCE decodes
    // from the same file. Names look like "in-2-96000-24.flac".
    TempFolder temp;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    struct Format { juce::AudioFormat& format; const char* extension; int bits; };
    const Format formats[] = { { wav, ".wav", 16 }, { wav, ".wav", 24 }, { aiff, ".aiff", 16 }, { flac, ".flac", 24 }, { ogg, ".ogg", 16 } };
    struct Layout { int channels; double rate; };
    const Layout layouts[] = { { 1, 22050.0 }, { 2, 96000.0 } };
    for (const auto& format : formats)
        for (const auto& layout : layouts)
        {
            const auto name = juce::String ("in-") + juce::String (layout.channels) + "-" + juce::String ((int) layout.rate)
                            + "-" + juce::String (format.bits) + format.extension;
            SCOPED_TRACE (name.toStdString());
            const auto tone = Signals::harmonicTone (220.0, 0.75, layout.rate, layout.channels);
            {
                temp.file (name).deleteFile();
                std::unique_ptr<juce::AudioFormatWriter> writer (format.format.createWriterFor (
                    new juce::FileOutputStream (temp.file (name)), layout.rate, (unsigned) layout.channels, format.bits, {}, 0));
                ASSERT_NE (writer, nullptr);
                ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()));
            }
            // The reference is the file as decoded, not the tone itself. 16-bit quantisation and
            // lossy Ogg Vorbis change the samples, and only the tool's pass-through is under test.
            std::unique_ptr<juce::AudioFormatReader> decoder (format.format.createReaderFor (new juce::FileInputStream (temp.file (name)), true));
            ASSERT_NE (decoder, nullptr);
            juce::AudioBuffer<float> decoded ((int) decoder->numChannels, (int) decoder->lengthInSamples);
            decoder->read (&decoded, 0, decoded.getNumSamples(), 0, true, true);

            const auto result = runRender ({ temp.file (name).getFullPathName(), "-q", "-o", temp.file ("out.wav").getFullPathName(),
                                             "--set", "Mix=0" });
            ASSERT_EQ (result.exitCode, 0) << result.output;
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (temp.file ("out.wav")), true));
            ASSERT_NE (reader, nullptr);
            EXPECT_TRUE (reader->usesFloatingPointData);
            EXPECT_EQ (reader->bitsPerSample, 32u);
            // Exact equality: the output must keep the input's rate, not a rounded or resampled
            // one.
            EXPECT_EQ (reader->sampleRate, layout.rate);
            EXPECT_EQ ((int) reader->numChannels, layout.channels);
            // The length is compared with the decoded length, so for formats whose decoders pad or
            // trim, the tool must match what the format yields.
            ASSERT_EQ (reader->lengthInSamples, decoded.getNumSamples());
            const auto out = readWav (temp.file ("out.wav"));
            float worst = 0.0f;
            // From 0.1 s: the mixer fades the track in over its first 50 ms.
            for (int ch = 0; ch < out.getNumChannels(); ++ch)
                for (int i = (int) (0.1 * layout.rate); i < out.getNumSamples(); ++i)
                    worst = std::max (worst, std::abs (out.getSample (ch, i) - decoded.getSample (ch, i)));
            EXPECT_LT (worst, 1e-6f);
        }
}

// What the tool refuses to render (exit 3, no output): a rate outside 8 to
// 384 kHz, and a file longer than it renders at once (a FLAC file whose
// header promises 2^31 samples).
TEST (RenderTool, RatesOutsideEightTo384KilohertzAndOverlongInputsAreRefused)
{
    // Rate limits and length limits. Each WAV is written at 44100 Hz and then has the rate in its
    // header rewritten, so only the header decides whether the tool accepts it.
    TempFolder temp;
    const auto out = temp.file ("out.wav");
    auto writeAtRate = [&] (const juce::String& name, juce::uint32 rate) {
        writeWav (temp.file (name), Signals::harmonicTone (220.0, 0.2, 44100.0, 1), 44100.0, 16);
        juce::MemoryBlock bytes;
        temp.file (name).loadFileAsData (bytes);
        auto* data = static_cast<juce::uint8*> (bytes.getData());
        // The format chunk's rate and byte rate (16-bit mono), 12 and 16 bytes into it.
        const auto* fmt = std::search (data, data + bytes.getSize(), "fmt ", "fmt " + 4);
        ASSERT_NE (fmt, data + bytes.getSize());
        auto* header = data + (fmt - data);
        for (int i = 0; i < 4; ++i)
        {
            // Little-endian: byte i holds bits 8i to 8i+7. The byte rate is rate × 2 because each
            // frame of 16-bit mono takes 2 bytes.
            header[12 + i] = (juce::uint8) (rate >> (8 * i));
            header[16 + i] = (juce::uint8) ((rate * 2) >> (8 * i));
        }
        temp.file (name).replaceWithData (bytes.getData(), bytes.getSize());
    };
    // 7999 and 384001 lie one step outside each limit. The 8000 file must render, so the lower
    // bound is inclusive.
    writeAtRate ("slow.wav", 7999);
    writeAtRate ("fast.wav", 384001);
    writeAtRate ("lowest.wav", 8000);

    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (
            new juce::FileOutputStream (temp.file ("long.flac")), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        const auto tone = Signals::harmonicTone (220.0, 0.2, 44100.0, 1);
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }
    juce::MemoryBlock flacBytes;
    temp.file ("long.flac").loadFileAsData (flacBytes);
    auto* flacHeader = static_cast<juce::uint8*> (flacBytes.getData());
    ASSERT_EQ (juce::String::fromUTF8 ((const char*) flacHeader, 4), "fLaC");
    // STREAMINFO's 36-bit total sample count: the low nibble of byte 21, then bytes 22 to 25.
    flacHeader[21] = (juce::uint8) (flacHeader[21] & 0xf0);
    flacHeader[22] = 0x80;
    flacHeader[23] = flacHeader[24] = flacHeader[25] = 0;
    temp.file ("long.flac").replaceWithData (flacBytes.getData(), flacBytes.getSize());

    struct Case { const char* file; int exitCode; juce::String message; };
    const Case cases[] = { { "slow.wav", 3, "unsupported sample rate of 7999 Hz" },
                           { "fast.wav", 3, "unsupported sample rate of 384001 Hz" },
                           { "long.flac", 3, "is too long: 2147483648 samples" },
                           { "lowest.wav", 0, "" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        out.deleteFile();
        const auto result = runRender ({ temp.file (c.file).getFullPathName(), "-q", "-o", out.getFullPathName() });
        EXPECT_EQ (result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        // The output file exists exactly when the run succeeded; a refused input leaves none.
        EXPECT_EQ (out.existsAsFile(), c.exitCode == 0);
    }
}

// The demo phrase at another rate, and the output where the help says it goes
// without -o: out/output.wav under the folder the tool runs in.
TEST (RenderTool, DemoRateSetsTheDemosRateAndTheDefaultOutputIsOutOutputWav)
{
    TempFolder temp;
    // The shell changes into the temporary folder so that relative paths and the default output
    // land there. exec replaces the shell, so the exit code is the tool's own.
    const auto command = "cd '" + temp.folder.getFullPathName() + "' && exec '" + juce::String (VELISTO_RENDER_PATH)
                       + "' -q --demo-rate 48000 --demo-input demo.wav";
    const auto result = runProgram ("/bin/sh", { "-c", command });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    juce::WavAudioFormat wav;
    for (const char* name : { "demo.wav", "out/output.wav" })
    {
        SCOPED_TRACE (name);
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (temp.file (name)), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_EQ (reader->numChannels, 1u);
        // Length in seconds, not samples: the demo rendered at 48 kHz must last as long as the
        // 44.1 kHz phrase, within 10 ms.
        EXPECT_NEAR ((double) reader->lengthInSamples / 48000.0, Signals::demoPhrase (44100.0, 1).getNumSamples() / 44100.0, 0.01);
    }
}

TEST (RenderTool, DemoPhraseHasPitchedNotesAndBreathsAndRenderingItMakesTheVoicesSound)
{
    const double rate = 44100.0;
    const auto demo = Signals::demoPhrase (rate, 1);
    ASSERT_GT (demo.getNumSamples(), (int) (15 * rate));
    // A peak no higher than about 0.51 leaves headroom for the voices added on top.
    EXPECT_LE (demo.getMagnitude (0, 0, demo.getNumSamples()), 0.51f);

    // The first phrase's notes, read in the middle of each note by a measure of
    // its own (autocorrelation over 4096 samples), not the plug-in's tracker.
    struct Probe { double seconds; double note; };
    const Probe probes[] = { { 1.0, 60 }, { 2.0, 64 }, { 3.0, 67 }, { 3.8, 65 }, { 4.9, 64 }, { 7.6, 62 }, { 9.6, 69 }, { 12.0, 60 } };
    for (const auto& probe : probes)
    {
        // A 4096-sample window (about 93 ms at 44.1 kHz) centred on the probe time, since it
        // starts 2048 samples before it.
        const double hz = Measure::fundamental (demo, 0, (int) (probe.seconds * rate) - 2048, 4096, rate);
        ASSERT_GT (hz, 0.0) << probe.seconds;
        EXPECT_NEAR (Measure::semitonesBetween (hz, Signals::noteFrequency (probe.note)), 0.0, 0.4) << probe.seconds;
    }

    // Breaths between the phrases are far below the sung level.
    const float sung = demo.getRMSLevel (0, (int) (1.0 * rate), (int) (0.5 * rate));
    const float breath = demo.getRMSLevel (0, (int) (5.9 * rate), (int) (0.5 * rate));
    EXPECT_GT (sung, 0.05f);
    // The breath must be more than 20 dB below the sung level.
    EXPECT_LT (breath, sung * 0.1f);

    TempFolder temp;
    const auto result = runRender ({ "-o", temp.file ("demo.wav").getFullPathName(),
                                     "--demo-input", temp.file ("demo-in.wav").getFullPathName(),
                                     "--plot", temp.file ("demo.png").getFullPathName(), "--set", "Mix=1" });
    // With --demo-input the tool also writes the phrase it used, so the output can be compared
    // against that file.
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("the generated voices sounded at")) << result.output;
    const auto wet = readWav (temp.file ("demo.wav"));
    const auto input = readWav (temp.file ("demo-in.wav"));
    ASSERT_EQ (wet.getNumSamples(), input.getNumSamples());
    // With Mix 1 the output is the voices alone: silent before the melody starts, loud after.
    EXPECT_LT (Measure::peak (wet, (int) (0.1 * rate), (int) (0.9 * rate)), 1e-5f);
    // RMS over three seconds starting at 2.0 s, when the melody has begun and the voices answer
    // it.
    EXPECT_GT (wet.getRMSLevel (0, (int) (2.0 * rate), (int) (3.0 * rate)), 0.01f);
    const auto picture = juce::ImageFileFormat::loadFrom (temp.file ("demo.png"));
    // The plot's size is fixed at 1600 by 900 whatever the input; the pixel positions in the plot
    // test depend on it.
    EXPECT_EQ (picture.getWidth(), 1600);
    EXPECT_EQ (picture.getHeight(), 900);
}

// The notes the plug-in says its voices played (one voice, a short release so
// that each note sounds alone) are the notes heard in the output, read by a
// measure of the test's own, and the first of them starts where the output does.
TEST (RenderTool, NotesFileListsTheNotesTheVoicesPlayedAsTheOutputSoundsThem)
{
    const double rate = 44100.0;
    TempFolder temp;
    // One voice and a 10 ms release keep each note separate in the output, so a pitch measured in
    // the middle of a note belongs to that note alone.
    const auto result = runRender ({ "-q", "-o", temp.file ("voice.wav").getFullPathName(), "--notes",
                                     temp.file ("notes.txt").getFullPathName(), "--set", "Mix=1", "--set", "Voices=1",
                                     "--set", "Release=0.01" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto voice = readWav (temp.file ("voice.wav"));
    juce::StringArray lines;
    lines.addLines (temp.file ("notes.txt").loadFileAsString().trimEnd());
    ASSERT_GT (lines.size(), 10) << "too few notes";
    // A header row, then one tab-separated row per note with its start and end in seconds, voice
    // number, MIDI note and note name.
    EXPECT_EQ (lines[0], "start\tend\tvoice\tmidi\tnote");

    double previousStart = 0.0;
    int measured = 0;
    for (int i = 1; i < lines.size(); ++i)
    {
        SCOPED_TRACE (lines[i]);
        juce::StringArray fields;
        fields.addTokens (lines[i], "\t", "");
        ASSERT_EQ (fields.size(), 5);
        const double start = fields[0].getDoubleValue(), end = fields[1].getDoubleValue();
        // Rows come in order of start time; equal starts are allowed.
        EXPECT_GE (start, previousStart);
        EXPECT_GT (end, start);
        EXPECT_EQ (fields[2], "1");
        previousStart = start;

        // Measures from 50 ms after the note's start, past its attack. Notes shorter than 0.2 s
        // are skipped, because 4096 samples plus those 50 ms would reach the next note, and so is
        // any window running past the end.
        const int from = (int) ((start + 0.05) * rate), length = 4096;
        if (end - start < 0.2 || from + length > voice.getNumSamples())
            continue;
        const double hz = Measure::fundamental (voice, 0, from, length, rate);
        EXPECT_NEAR (Measure::semitonesBetween (hz, Signals::noteFrequency (fields[3].getIntValue())), 0.0, 0.5);
        ++measured;
    }
    // At least 11 notes must have been measured, so that skipped rows cannot make the pitch check
    // empty.
    EXPECT_GT (measured, 10);

    // Nothing sounds before the first note; it sounds within a block of its start.
    juce::StringArray first;
    first.addTokens (lines[1], "\t", "");
    const int firstStart = (int) (first[0].getDoubleValue() * rate);
    // The first note must start more than one 512-sample block in, so that there is a stretch
    // before it to check for silence.
    ASSERT_GT (firstStart, 512);
    EXPECT_LT (Measure::peak (voice, 0, firstStart - 1), 1e-6f);
    // Sound must appear within 512 + 882 = 1394 samples of the first note's start, that is one
    // block plus 20 ms at 44.1 kHz.
    EXPECT_GT (Measure::peak (voice, firstStart, 512 + (int) (0.02 * rate)), 0.01f);
}

// The plot draws the notes the voices played as bars on the note axis, each
// in its voice's colour, where the notes file says they sounded: the middle
// panel spans 70 to 1580 pixels across the render and 164 to 724 down, one
// row per note from C2 (MIDI 36, bottom) to C7 (96).
TEST (RenderTool, ThePlotDrawsEachPlayedNoteAsABarInItsVoicesColour)
{
    TempFolder temp;
    const auto result = runRender ({ "-q", "-o", temp.file ("out.wav").getFullPathName(), "--plot",
                                     temp.file ("plot.png").getFullPathName(), "--notes", temp.file ("notes.txt").getFullPathName(),
                                     "--set", "Voices=2", "--seed", "5" });
    // Two voices and a fixed seed make the notes and the plot repeat from run to run.
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto plot = juce::ImageFileFormat::loadFrom (temp.file ("plot.png"));
    // Seconds at 44.1 kHz, the rate of the input the tool uses when none is given. x positions map
    // the render's length onto the panel's 1510-pixel width.
    const double seconds = readWav (temp.file ("out.wav")).getNumSamples() / 44100.0;
    ASSERT_TRUE (plot.isValid());

    // Colours of voices 1 and 2, indexed by voice number minus one. Pixels are compared exactly,
    // so a bar must be drawn in its unblended colour.
    const juce::Colour voiceColours[] = { juce::Colour (0xffffc23a), juce::Colour (0xffff6f8e) };
    juce::StringArray lines;
    lines.addLines (temp.file ("notes.txt").loadFileAsString().trimEnd());
    ASSERT_GT (lines.size(), 10);
    int checked = 0, ownColour = 0;
    for (int i = 1; i < lines.size(); ++i)
    {
        juce::StringArray fields;
        fields.addTokens (lines[i], "\t", "");
        const double start = fields[0].getDoubleValue(), end = fields[1].getDoubleValue();
        const int voice = fields[2].getIntValue(), note = fields[3].getIntValue();
        // Notes outside the drawn range C2 to C7, and bars shorter than 0.1 s, which are too
        // narrow to sample at five points, are skipped.
        if (note < 36 || note > 96 || end - start < 0.1)
            continue;
        // 560 pixels of panel height shared by 61 rows, taken from the centre of the row. For MIDI
        // 60: 724 − 24.5 × 560 / 61 ≈ 499.08, so the test looks at row 499.
        const int y = (int) (724 - (note - 36 + 0.5) * 560 / 61.0);
        // Across the bar (the input's pitch line and the step grid may cross
        // it, the other voice's bar may lie on it when both play the note).
        bool own = false, any = false;
        // Five points across the bar and seven rows around its centre. One match in either voice's
        // colour shows a bar is there; a match in its own colour counts towards the majority
        // check.
        for (double share : { 0.2, 0.35, 0.5, 0.65, 0.8 })
            for (int dy = -3; dy <= 3; ++dy)
            {
                const auto pixel = plot.getPixelAt ((int) (70 + 1510 * (start + share * (end - start)) / seconds), y + dy);
                own = own || pixel == voiceColours[voice - 1];
                any = any || pixel == voiceColours[0] || pixel == voiceColours[1];
            }
        EXPECT_TRUE (any) << lines[i] << ": no note bar at row " << y;
        ++checked;
        ownColour += own ? 1 : 0;
    }
    EXPECT_GT (checked, 10);
    // Integer division: with 20 bars checked, more than 16 must show their own voice's colour
    // somewhere.
    EXPECT_GT (ownColour, checked * 4 / 5) << "most bars in their own voice's colour";
}

// A plot, pitch or notes path that is a directory makes the run exit 4 with one line. The line
// also says that the main output was written, and the output must hold all of the input.
TEST (RenderTool, APlotOrPitchFileThatCannotBeWrittenSaysTheOutputWasWritten)
{
    TempFolder temp;
    const double rate = 44100.0;
    writeWav (temp.file ("in.wav"), Signals::harmonicTone (220.0, 0.5, rate, 1), rate);
    temp.file ("in-the-way").createDirectory();
    const auto blocked = temp.file ("in-the-way").getFullPathName();
    const auto out = temp.file ("out.wav").getFullPathName();

    for (const char* option : { "--plot", "--pitches", "--notes" })
    {
        SCOPED_TRACE (option);
        // Deleted before each run, so the length check sees this run's output and not the previous
        // one.
        temp.file ("out.wav").deleteFile();
        const auto result = runRender ({ temp.file ("in.wav").getFullPathName(), "-o", out, "-q", option, blocked });
        EXPECT_EQ (result.exitCode, 4);
        EXPECT_EQ (result.output.trim(), "velisto-render: cannot write \"" + blocked + "\": it is a directory; the output \""
                                             + out + "\" was written");
        // Half a second at 44.1 kHz is 22050 samples, the input's full length.
        EXPECT_EQ (readWav (temp.file ("out.wav")).getNumSamples(), (int) (0.5 * rate));
    }
}

TEST (RenderTool, PitchFileListsWhatTheTrackerHeardWindowByWindow)
{
    // G3 held for a second, half a second of silence, then A4, at 48 kHz.
    TempFolder temp;
    const double rate = 48000.0;
    // MIDI 55 is G3, about 196 Hz, which the stretch table below expects.
    auto input = Signals::harmonicTone (Signals::noteFrequency (55), 1.0, rate, 1);
    Signals::appendSilence (input, 0.5, rate);
    const auto a4 = Signals::harmonicTone (440.0, 1.0, rate, 1);
    const int a4Start = input.getNumSamples();
    // The last argument keeps the existing samples while the buffer grows; A4 is then copied in
    // after the silence.
    input.setSize (1, a4Start + a4.getNumSamples(), true);
    input.copyFrom (0, a4Start, a4, 0, 0, a4.getNumSamples());
    writeWav (temp.file ("in.wav"), input, rate);

    const auto result = runRender ({ temp.file ("in.wav").getFullPathName(), "-q", "-o", temp.file ("out.wav").getFullPathName(),
                                     "--pitches", temp.file ("pitches.txt").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    juce::StringArray lines;
    lines.addLines (temp.file ("pitches.txt").loadFileAsString().trimEnd());
    // One row per whole 1024-sample window after the header. 48000 + 24000 + 48000 = 120000
    // samples give 117 full windows, so 118 lines.
    ASSERT_EQ (lines.size(), 1 + input.getNumSamples() / 1024);
    EXPECT_EQ (lines[0], "seconds\thz\tnote");

    // Each window's start, and the note heard in the middle of each stretch.
    struct Stretch { double from, to; const char* note; double hz; };
    const Stretch stretches[] = { { 0.1, 0.9, "G3", 196.0 }, { 1.1, 1.4, "-", 0.0 }, { 1.6, 2.4, "A4", 440.0 } };
    for (int w = 0; w + 1 < lines.size(); ++w)
    {
        juce::StringArray fields;
        fields.addTokens (lines[w + 1], "\t", "");
        ASSERT_EQ (fields.size(), 3) << lines[w + 1];
        // Each window starts at w × 1024 / 48000 s, about 21.3 ms apart. Window 5, for example,
        // starts at 0.1067 s.
        const double seconds = w * 1024 / rate;
        EXPECT_NEAR (fields[0].getDoubleValue(), seconds, 1e-4);
        for (const auto& stretch : stretches)
            if (seconds >= stretch.from && seconds + 1024 / rate <= stretch.to)
            {
                EXPECT_EQ (fields[2], stretch.note) << "at " << seconds << " s";
                EXPECT_NEAR (fields[1].getDoubleValue(), stretch.hz, stretch.hz * 0.03) << "at " << seconds << " s";
            }
    }
}

// --help lists every control a musician can --set: its ID, its range or its
// choices, and its default, as the plug-in declares them.
TEST (RenderTool, HelpListsEveryControlWithItsRangeAndDefault)
{
    // For every control the processor declares, a line in --help must start with its ID and carry
    // its range or choices and its default. The line is found by its first word.
    const auto result = runRender ({ "--help" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto lines = juce::StringArray::fromLines (result.output);

    Velisto_v3AudioProcessor processor;
    for (auto* p : processor.getParameters().processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (parameter, nullptr);
        const auto id = parameter->getParameterID();
        SCOPED_TRACE (id.toStdString());
        juce::String line;
        for (const auto& l : lines)
            if (l.trimStart().upToFirstOccurrenceOf (" ", false, false) == id)
                line = l;
        ASSERT_TRUE (line.isNotEmpty()) << "no line for the control in:\n" << result.output;

        const auto& range = parameter->getNormalisableRange();
        // The default is stored normalised; converting it through the control's own range gives
        // the plain value that help prints, such as a choice index.
        const float defaultPlain = range.convertFrom0to1 (parameter->getDefaultValue());
        const auto defaultText = line.fromLastOccurrenceOf ("default ", false, false).trim();
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        {
            for (const auto& text : choice->choices)
                EXPECT_TRUE (line.contains (text)) << line;
            // A choice's default is printed as text, so the rounded index picks the expected text.
            EXPECT_EQ (defaultText, choice->choices[juce::roundToInt (defaultPlain)]) << line;
        }
        else
        {
            // "ID  LOW ... HIGH[, whole numbers | in steps of S]  default D"
            const auto values = line.fromFirstOccurrenceOf (id, false, false).trim();
            // The low value is read from the text before " ... " and the high value from the text
            // after it; getFloatValue stops at the first character that is not part of a number.
            const float low = values.upToFirstOccurrenceOf (" ... ", false, false).getFloatValue();
            const float high = values.fromFirstOccurrenceOf (" ... ", false, false).getFloatValue();
            EXPECT_FLOAT_EQ (low, range.start) << line;
            EXPECT_FLOAT_EQ (high, range.end) << line;
            EXPECT_NEAR (defaultText.getFloatValue(), defaultPlain, 1e-6f) << line;
            // "whole numbers" appears exactly for integer controls: present on each of them and
            // absent from every other kind.
            EXPECT_EQ (line.contains ("whole numbers"), dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr) << line;
        }
    }
}

TEST (RenderTool, VersionIsTheProjectsAndTheBundleReportsTheSame)
{
    const auto result = runRender ({ "--version" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // The whole output must match, including the single trailing newline.
    EXPECT_EQ (result.output, juce::String ("velisto-render ") + VELISTO_VERSION + "\n");

    juce::PluginDescription scanned;
    juce::String error;
    // The scan reads the version from the built bundle, so tool and plug-in must agree with the
    // project.
    ASSERT_TRUE (PluginHost::describe (PluginHost::builtBundlePath(), scanned, error)) << error;
    EXPECT_EQ (scanned.version, VELISTO_VERSION);
}

// The packages' layouts: a copy of the program finds the bundle beside it (the
// tarball), then in ../lib/vst3 (the Debian package's /usr/bin and
// /usr/lib/vst3), and without either the bundle its build made.
TEST (RenderTool, WithoutBundleTheProgramLoadsTheOneBesideItThenInItsPrefixThenTheBuiltOne)
{
    // Each case copies the binary into its own layout and links the bundle into the places that
    // layout names. It then checks which bundle path the tool reports that it rendered through.
    TempFolder temp;
    const double rate = 44100.0;
    writeWav (temp.file ("in.wav"), Signals::harmonicTone (220.0, 0.3, rate, 1), rate);
    const auto bundleCopy = temp.file ("copy/Velisto.vst3");
    // One real copy of the built bundle; each layout gets a symbolic link to it instead of another
    // copy.
    ASSERT_TRUE (juce::File (PluginHost::builtBundlePath()).copyDirectoryTo (bundleCopy));

    struct Case { const char* program; std::vector<const char*> bundles; juce::String expected; };
    const Case cases[] = {
        { "flat/velisto-render", { "flat/Velisto.vst3" }, temp.file ("flat/Velisto.vst3").getFullPathName() },
        { "prefix/bin/velisto-render", { "prefix/lib/vst3/Velisto.vst3" },
          temp.file ("prefix/lib/vst3/Velisto.vst3").getFullPathName() },
        { "both/bin/velisto-render", { "both/bin/Velisto.vst3", "both/lib/vst3/Velisto.vst3" },
          temp.file ("both/bin/Velisto.vst3").getFullPathName() },
        { "none/bin/velisto-render", {}, PluginHost::builtBundlePath() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        const auto program = temp.file (c.program);
        ASSERT_TRUE (program.getParentDirectory().createDirectory());
        ASSERT_TRUE (juce::File (VELISTO_RENDER_PATH).copyFileTo (program));
        ASSERT_TRUE (program.setExecutePermission (true));
        for (const auto* bundle : c.bundles)
        {
            ASSERT_TRUE (temp.file (bundle).getParentDirectory().createDirectory());
            ASSERT_TRUE (bundleCopy.createSymbolicLink (temp.file (bundle), true));
        }

        const auto result = runProgram (program.getFullPathName(),
                                        { temp.file ("in.wav").getFullPathName(), "-o", temp.file ("out.wav").getFullPathName() });
        EXPECT_EQ (result.exitCode, 0) << result.output;
        // No -q here, so the tool prints which bundle it used. The spaces around the path keep a
        // longer path from matching.
        EXPECT_TRUE (result.output.contains (" through " + c.expected + " in ")) << result.output;
    }
}

// --save-preset writes a preset file that --preset loads back to the same
// state, through the VST3 SDK's loader; a name that is neither a factory
// preset nor a file, and a file that is not a preset, are refused.
TEST (RenderTool, SavedPresetLoadsBackAndWhatIsNotAPresetIsRefused)
{
    TempFolder temp;
    writeWav (temp.file ("in.wav"), Signals::harmonicTone (220.0, 0.5, 44100.0, 1), 44100.0);
    const auto in = temp.file ("in.wav").getFullPathName();

    // One run saves both a preset and a state. A second run loads the preset and saves its state,
    // and the two states must be byte-identical.
    auto saved = runRender ({ in, "-q", "-o", temp.file ("a.wav").getFullPathName(), "--set", "Root=Eb", "--set", "Voices=5",
                              "--set", "Release=2.5", "--save-preset", temp.file ("Mine.vstpreset").getFullPathName(),
                              "--save-state", temp.file ("a.state").getFullPathName() });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    auto loaded = runRender ({ in, "-q", "-o", temp.file ("b.wav").getFullPathName(), "--preset",
                               temp.file ("Mine.vstpreset").getFullPathName(), "--save-state", temp.file ("b.state").getFullPathName() });
    ASSERT_EQ (loaded.exitCode, 0) << loaded.output;
    juce::MemoryBlock a, b;
    ASSERT_TRUE (temp.file ("a.state").loadFileAsData (a));
    ASSERT_TRUE (temp.file ("b.state").loadFileAsData (b));
    EXPECT_EQ (a, b);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (b.getData(), (int) b.getSize());
    ASSERT_NE (xml, nullptr);
    // Voices=5 is checked by value as well, in case both states lost it the same way.
    EXPECT_EQ (xml->getChildByAttribute ("id", "Voices")->getDoubleAttribute ("value"), 5.0);

    // A file named like a preset but holding only text; the tool must refuse it as not being a
    // VST3 preset file.
    ASSERT_TRUE (temp.file ("text.vstpreset").replaceWithText ("no preset here"));
    const struct
    {
        juce::String preset;
        int exitCode;
        const char* message;
    } refused[] = {
        { "No Such Preset", 2, "\"No Such Preset\" is neither a factory preset (see --list-presets) nor a file" },
        { temp.file ("text.vstpreset").getFullPathName(), 3, "not a VST3 preset file" },
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.preset);
        auto run = runRender ({ in, "-q", "-o", temp.file ("c.wav").getFullPathName(), "--preset", c.preset });
        EXPECT_EQ (run.exitCode, c.exitCode);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        // A refused preset leaves no output file, as with the other refusals.
        EXPECT_FALSE (temp.file ("c.wav").exists());
    }
}
