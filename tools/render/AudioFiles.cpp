/*
 * Reads audio files with JUCE's basic formats and writes WAV files or raw bytes. Reading checks
 * existence, size, format, channel count, sample rate and length in that order, stopping at the
 * first failure with a one-line message. For uncompressed formats it also counts how many promised
 * frames are really in the file, from how many bytes the reader failed to get from a counting
 * stream. Writing goes to a hidden sibling with a .partial suffix, which is deleted when the
 * writer or the move fails and otherwise moved over the target.
 */
#include "tools/render/AudioFiles.h"

namespace AudioFiles
{
namespace
{
// A file stream that counts the bytes a reader asked for but did not get
// because the file ended. An uncompressed format's reader asks for exactly the
// bytes its header promises for the frames it reads, so a shortfall means
// those frames are not in the file.
class ShortfallCountingStream : public juce::InputStream
{
public:
    explicit ShortfallCountingStream (const juce::File& file) : inner (file) {}

    void resetShortfall() { shortfall = 0; }
    juce::int64 shortfallBytes() const { return shortfall; }

    juce::int64 getTotalLength() override { return inner.getTotalLength(); }
    bool isExhausted() override { return inner.isExhausted(); }
    juce::int64 getPosition() override { return inner.getPosition(); }
    bool setPosition (juce::int64 position) override { return inner.setPosition (position); }
    int read (void* destination, int bytes) override
    {
        const int got = inner.read (destination, bytes);
        // A read past the end returns fewer bytes (a negative count is taken as zero), so bytes
        // asked minus bytes got is what the file lacked; e.g. asking 8 and getting 3 adds 5.
        shortfall += bytes - std::max (0, got);
        return got;
    }

private:
    juce::FileInputStream inner;
    juce::int64 shortfall = 0;
};

// Looks the reader's format up by name among the registered formats; an unmatched name counts as
// compressed, so the truncation check is skipped for it.
bool isCompressed (juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (formats.getKnownFormat (i)->getFormatName() == reader.getFormatName())
            return formats.getKnownFormat (i)->isCompressed();
    return true;
}

// How many of the frames the header promises are whole in the file. Each probe
// reads one frame, so a header that promises far more than the file holds is
// found out before anything of its promised size is allocated; the file holds
// a prefix of the promised frames, so a binary search finds where it ends.
juce::int64 framesInFile (juce::AudioFormatReader& reader, ShortfallCountingStream& stream)
{
    // One frame of every channel, reused for each probe, so no buffer of the promised length is
    // allocated.
    juce::AudioBuffer<float> frame ((int) reader.numChannels, 1);
    auto isWhole = [&] (juce::int64 index) {
        // Reset before each read so the count reflects only this frame's bytes.
        stream.resetShortfall();
        reader.read (&frame, 0, 1, index, true, true);
        return stream.shortfallBytes() == 0;
    };
    const juce::int64 promised = reader.lengthInSamples;
    // If the last promised frame is whole the file holds them all, which one probe settles.
    if (isWhole (promised - 1))
        return promised;
    juce::int64 low = 0, high = promised - 1; // frame `high` is missing
    // Frames below low are whole and frame high is missing; e.g. promised 100 and 37 present:
    // middles 49 (missing), 24 (whole), 37 (missing), 31, 34, 36 (whole) leave low = high = 37.
    while (low < high)
    {
        const juce::int64 middle = low + (high - low) / 2;
        if (isWhole (middle))
            low = middle + 1;
        else
            high = middle;
    }
    // Frames 0 .. low-1 are whole, so low is the count of present frames.
    return low;
}

juce::String samplesAndSeconds (juce::int64 frames, double sampleRate)
{
    // E.g. 48000 frames at 48000 Hz gives "48000 samples (1.000 s)".
    return juce::String (frames) + " samples (" + juce::String ((double) frames / sampleRate, 3) + " s)";
}
}

bool read (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate, juce::String& error)
{
    const auto name = "\"" + file.getFullPathName() + "\"";
    if (! file.existsAsFile())
    {
        error = "cannot read input " + name + ": no such file";
        return false;
    }
    // An empty file gets its own message before any format is tried.
    if (file.getSize() == 0)
    {
        error = "input " + name + " is an empty file (0 bytes)";
        return false;
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto stream = std::make_unique<ShortfallCountingStream> (file);
    // A reference kept before the stream is moved into the reader, which then owns it;
    // framesInFile reads the shortfall through this reference.
    auto& counted = *stream;
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
    {
        error = "cannot read input " + name + ": not a supported audio file (WAV, AIFF, FLAC, Ogg Vorbis)";
        return false;
    }
    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        error = "input " + name + " has " + juce::String (reader->numChannels)
              + " channels; Velisto takes mono or stereo";
        return false;
    }
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 384000.0)
    {
        error = "input " + name + " has an unsupported sample rate of " + juce::String (reader->sampleRate) + " Hz";
        return false;
    }
    if (reader->lengthInSamples <= 0)
    {
        error = "input " + name + " holds no audio: its header promises 0 samples";
        return false;
    }
    // Compressed formats skip the probe, since there a byte shortfall does not map to missing
    // frames.
    if (! isCompressed (formats, *reader))
    {
        const auto promised = reader->lengthInSamples;
        const auto present = framesInFile (*reader, counted);
        if (present < promised)
        {
            error = "input " + name + " is cut short: its header promises " + samplesAndSeconds (promised, reader->sampleRate)
                  + ", the file holds " + samplesAndSeconds (present, reader->sampleRate) + ", "
                  + samplesAndSeconds (promised - present, reader->sampleRate) + " are missing";
            return false;
        }
    }
    // Checked after the truncation test, so a cut-short file reports its missing samples first;
    // AudioBuffer sizes are int, hence the limit.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = "input " + name + " is too long: " + samplesAndSeconds (reader->lengthInSamples, reader->sampleRate)
              + ", more than the " + juce::String (std::numeric_limits<int>::max()) + " samples this tool renders at once";
        return false;
    }
    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, true))
    {
        error = "cannot read input " + name + ": read failed";
        return false;
    }
    sampleRate = reader->sampleRate;
    return true;
}

static juce::File temporaryFor (const juce::File& file)
{
    // E.g. out/take.wav is written first as out/.take.wav.partial, in the same folder as the
    // target.
    return file.getSiblingFile ("." + file.getFileName() + ".partial");
}

static bool moveIntoPlace (const juce::File& temporary, const juce::File& file, juce::String& error)
{
    // On a failed move the temporary is deleted so no .partial file is left behind.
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
    // The parent folder is created when needed, so a target inside new folders can be written.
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
    // Any file already under the temporary name is removed before writing.
    temporary.deleteFile();
    {
        std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (temporary);
        // The stream is held as the base type the writer is given, so openedOk needs the cast
        // back.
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
            // The writer was not made, so the stream is still ours: it is closed before the
            // temporary is deleted.
            stream.reset();
            temporary.deleteFile();
            error = "cannot write \"" + file.getFullPathName() + "\" as WAV";
            return false;
        }
        stream.release(); // the writer owns it now
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        {
            // The writer is destroyed first, closing its stream, before the file is deleted.
            writer.reset();
            temporary.deleteFile();
            error = "cannot write \"" + file.getFullPathName() + "\"";
            return false;
        }
    }
    // The scope above has destroyed the writer and its stream, so the file is complete before it
    // is moved.
    return moveIntoPlace (temporary, file, error);
}

bool writeBytes (const juce::File& file, const void* data, size_t size, juce::String& error)
{
    if (! prepareDirectory (file, error))
        return false;
    const auto temporary = temporaryFor (file);
    // Writes the whole buffer into the temporary; on failure any partial temporary is deleted.
    if (! temporary.replaceWithData (data, size))
    {
        temporary.deleteFile();
        error = "cannot write \"" + file.getFullPathName() + "\"";
        return false;
    }
    return moveIntoPlace (temporary, file, error);
}
}
