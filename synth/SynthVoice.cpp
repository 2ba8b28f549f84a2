#include "synth/SynthVoice.h"

#include "synth/SoundTransforms.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
// Generations for sources given without one: every such call counts as new.
std::atomic<uint32_t> anonymousGeneration { 0x80000000u };

// What a voice without a shared cache keeps for itself (tests, single voices).
RenditionCache::Limits ownCacheLimits (double sampleRate)
{
    RenditionCache::Limits limits;
    limits.arenaFloats = 1 << 18;
    limits.longestSound = 3072 * 4;
    limits.renditions = 16;
    limits.sourceCopies = 4;
    limits.sampleRate = sampleRate;
    return limits;
}
}

SynthVoice::~SynthVoice()
{
    releaseRendition();
}

bool SynthVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return sound != nullptr;
}

void SynthVoice::prepare (double sampleRate, int maxBlockSize, int outputChannels)
{
    adsr.setSampleRate (sampleRate);
    // The envelope computes its rates when given parameters, so hand the
    // current ones over again to have them follow the new sample rate.
    adsr.setParameters (adsrParams);

    const auto blockSize = std::max (maxBlockSize, 0);
    const auto channels = std::max (outputChannels, 0);
    outputGain.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) channels });
    outputGain.setGainLinear (0.1f);

    if (sharedScratch == nullptr)
        renderBuffer.setSize (channels, blockSize, false, false, true);

    if (cache == nullptr)
    {
        releaseRendition();
        ownCache = std::make_unique<RenditionCache>();
        ownCache->prepare (ownCacheLimits (sampleRate));
        cache = ownCache.get();
    }
}

void SynthVoice::setSource (const juce::AudioBuffer<float>& newSource, int newRootNote, uint32_t generation) noexcept
{
    source = { &newSource, newRootNote, generation };
}

void SynthVoice::setSource (const juce::AudioBuffer<float>& newSource, int newRootNote)
{
    // A buffer of unknown lifetime: the voice keeps its own copy (renditions
    // still being worked on read the cache's copy of the old one).
    ownSource.makeCopyOf (newSource, true);
    setSource (ownSource, newRootNote, ++anonymousGeneration);
}

void SynthVoice::setEnvelope (float attack, float decay, float sustain, float release)
{
    // An idle envelope given the settings it already has would only compute
    // the same rates again; a sounding one must always take them, because the
    // framework's envelope recomputes its release rate from them.
    if (holdsEnvelope (attack, decay, sustain, release) && ! adsr.isActive())
        return;
    adsrParams = { attack, decay, sustain, release };
    adsr.setParameters (adsrParams);
}

bool SynthVoice::holdsEnvelope (float attack, float decay, float sustain, float release) const noexcept
{
    return attack == adsrParams.attack && decay == adsrParams.decay && sustain == adsrParams.sustain
        && release == adsrParams.release;
}

void SynthVoice::takeFollowedEnvelope()
{
    followedBlock = followed->block;
    setEnvelope (followed->attack, followed->decay, followed->sustain, followed->release);
}

void SynthVoice::releaseRendition() noexcept
{
    if (rendition >= 0 && cache != nullptr)
        cache->release (rendition);
    rendition = -1;
}

void SynthVoice::freeNote()
{
    releaseRendition();
    tiny = false;
    clearCurrentNote();
}

void SynthVoice::startNote (int midiNoteNumber, float, juce::SynthesiserSound*, int)
{
    // A voice told every block would hold this block's settings by now. A
    // sounding one (a stolen voice) already does: telling it again would
    // recompute its rates mid-note, which the block's telling did not do.
    if (followed != nullptr)
    {
        if (holdsEnvelope (followed->attack, followed->decay, followed->sustain, followed->release))
            followedBlock = followed->block;
        else
            takeFollowedEnvelope();
    }

    if (followedSource != nullptr)
        source = *followedSource;
    const int channels = source.buffer != nullptr ? source.buffer->getNumChannels() : 0;
    const int sourceLength = source.buffer != nullptr ? source.buffer->getNumSamples() : 0;
    const int semitones = midiNoteNumber - source.rootNote;
    const int length = channels > 0 ? transposedLength (sourceLength, source.rootNote, semitones) : 0;

    // The sound a note starts with is fixed here: a shared rendition for any
    // sound of useful length, a copy of its own for a tiny one.
    const int previous = rendition;
    rendition = -1;
    tiny = false;
    if (length >= RenditionCache::minimumLength && cache != nullptr)
        rendition = cache->acquire (source, midiNoteNumber);
    else if (length > 0 && length < tinyCapacity)
        tiny = startTinyNote (length, semitones);
    if (previous >= 0 && cache != nullptr)
        cache->release (previous);

    if (rendition < 0 && ! tiny)
    {
        // Nothing to play (no timbre captured yet, or a shift that leaves no
        // samples). Rather than hold the note silently until something stops
        // it, the voice gives it up at once and stays free for the next one.
        adsr.reset();
        freeNote();
        return;
    }

    segment = 0;
    offset = 0;
    adsr.noteOn();
}

bool SynthVoice::startTinyNote (int length, int semitones)
{
    tinyChannelCount = std::min (source.buffer->getNumChannels(), tinyChannels);
    tinyLength = length;
    const float ratio = transpositionRatio (semitones);
    const float* soundPointers[tinyChannels];
    float guide[tinyCapacity];
    for (int c = 0; c < tinyChannelCount; ++c)
    {
        float* sound = tinySound.data() + c * tinyCapacity;
        transposeChannel (source.buffer->getReadPointer (c), source.buffer->getNumSamples(), ratio, sound, length);
        std::copy (sound, sound + length, tinyPlay.data() + c * tinyCapacity);
        soundPointers[c] = sound;
    }
    tinyLoop = findLoopPoint (soundPointers, tinyChannelCount, length, guide);
    tinyPosition = 0;
    return true;
}

void SynthVoice::stopNote (float, bool allowTailOff)
{
    adsr.noteOff();

    if (! allowTailOff || ! adsr.isActive())
        freeNote();
}

juce::AudioBuffer<float>& SynthVoice::scratchFor (int channels, int numSamples)
{
    auto& buffer = sharedScratch != nullptr ? *sharedScratch : renderBuffer;
    buffer.setSize (channels, numSamples, false, false, true);
    return buffer;
}

void SynthVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (followed != nullptr && followedBlock != followed->block)
        takeFollowedEnvelope();

    if (! isVoiceActive() || (rendition < 0 && ! tiny))
        return;

    const auto mix = mixFor (outputBuffer, startSample, numSamples);

    if (tiny)
    {
        auto& render = scratchFor (outputBuffer.getNumChannels(), numSamples);
        render.clear();
        fillFromTiny (render, numSamples);
        if (mix.active)
            mixRun (mix, render.getReadPointer (0), render.getReadPointer (1 % render.getNumChannels()), 0, numSamples);
    }
    else
    {
        mixFromRendition (mix, numSamples);
    }

    if (! adsr.isActive())
        freeNote();
}

SynthVoice::Mix SynthVoice::mixFor (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) const
{
    Mix mix;
    const int outputChannels = outputBuffer.getNumChannels();
    // An envelope idle at the start of the block silences the block.
    mix.active = outputChannels >= 1 && numSamples > 0 && adsr.isActive();
    if (outputChannels < 1)
        return mix;

    mix.stereo = outputChannels >= 2;
    if (mix.stereo)
    {
        // Constant power: the two gains are the cosine and sine of a quarter
        // turn swept by the pan; worked out again only when the pan moves.
        if (! (pan == gainsPan))
        {
            const float angle = (pan + 1.0f) * 3.1415927f * 0.25f;
            panGains = { std::cos (angle), std::sin (angle) };
            gainsPan = pan;
        }
        mix.leftGain = panGains.first;
        mix.rightGain = panGains.second;
    }
    mix.left = outputBuffer.getWritePointer (0, startSample);
    mix.right = mix.stereo ? outputBuffer.getWritePointer (1, startSample) : nullptr;
    // A zero gain adds nothing at all, not even a zero.
    mix.addLeft = mix.leftGain != 0.0f;
    mix.addRight = mix.stereo && mix.rightGain != 0.0f;
    return mix;
}

namespace
{
// Adds n samples of the sound (x: left or mono, y: right), each taken times
// voiceGain, through `envelope` (the sample in, the enveloped sample out) and
// times the channel's pan gain, to the output.
template <typename Enveloped>
void addEnveloped (float voiceGain, bool stereo, bool addLeft, bool addRight, float leftGain, float rightGain, const float* x,
                   const float* y, float* left, float* right, int n, Enveloped envelope)
{
    if (! stereo)
    {
        for (int i = 0; i < n; ++i)
            left[i] += envelope (x[i] * voiceGain, i);
        return;
    }
    if (addLeft && addRight && x == y)
    {
        // One sound on both sides: the sample before the pan is the same.
        for (int i = 0; i < n; ++i)
        {
            const float enveloped = envelope (x[i] * voiceGain, i);
            left[i] += enveloped * leftGain;
            right[i] += enveloped * rightGain;
        }
        return;
    }
    if (addLeft)
        for (int i = 0; i < n; ++i)
            left[i] += envelope (x[i] * voiceGain, i) * leftGain;
    if (addRight)
        for (int i = 0; i < n; ++i)
            right[i] += envelope (y[i] * voiceGain, i) * rightGain;
}
} // namespace

void SynthVoice::mixRun (const Mix& mix, const float* a, const float* b, int at, int numSamples)
{
    // One pass does what the fixed gain, the envelope and the panned add would
    // do one after the other, with the same roundings in the same order: each
    // sample times 0.1, times the envelope, times the channel's pan gain, added
    // to the output.
    //
    // The framework's envelope multiplies a block held at its sustain level by
    // that level as a whole; sample by sample gives the same values (a level
    // of 1 leaves a sample as it is, a level of 0 makes it a zero that adds
    // nothing to a sum that started from +0). The envelope is taken a chunk
    // at a time, so that the arithmetic below runs as plain vector loops; a
    // held level needs no values at all, and a level of 1 no multiplication.
    constexpr int chunk = 256;
    float envelope[chunk];
    for (int done = 0; done < numSamples; done += chunk)
    {
        const int n = std::min (chunk, numSamples - done);
        const float* x = a + done;
        const float* y = b + done;
        float* left = mix.left + at + done;
        float* right = mix.stereo ? mix.right + at + done : nullptr;
        const auto add = [&] (auto enveloped)
        {
            addEnveloped (voiceGain, mix.stereo, mix.addLeft, mix.addRight, mix.leftGain, mix.rightGain, x, y, left, right, n,
                          enveloped);
        };

        float level = 0.0f;
        if (adsr.takeHeldLevel (level))
        {
            if (level == 1.0f)
                add ([] (float v, int) { return v; });
            else
                add ([level] (float v, int) { return v * level; });
            continue;
        }
        adsr.fill (envelope, n);
        add ([&envelope] (float v, int i) { return v * envelope[i]; });
    }
}

void SynthVoice::mixFromRendition (const Mix& mix, int numSamples)
{
    // The cache keeps the stream up to date as its rendition changes.
    const auto& stream = cache->stream (rendition);
    if (stream.isPending())
    {
        // The rendition's loop point is still being found. Its opening is the
        // resampled sound: the voice resamples what it plays itself, as long
        // as this block stays short of the earliest loop point there can be;
        // otherwise the loop point is found now.
        if (offset + numSamples <= stream.earliestLoop)
        {
            mixWorkedOut (mix, stream, numSamples);
            return;
        }
        cache->finish (rendition);
    }
    if (! stream.isStored())
    {
        mixWorkedOut (mix, stream, numSamples);
        return;
    }
    if (stream.loopLength <= 0)
        return;

    // The stream plays each segment for one loop length; the last one repeats.
    // Each contiguous run of it is mixed straight from the shared rendition.
    const int rightChannel = mix.stereo ? 1 % stream.channels : 0;
    int written = 0;
    while (written < numSamples)
    {
        if (offset >= stream.loopLength)
        {
            offset = 0;
            segment = std::min (segment + 1, stream.segments - 1);
        }
        int contiguous = 0;
        const float* a = stream.at (segment, 0, offset, contiguous);
        const float* b = stream.at (segment, rightChannel, offset, contiguous);
        const int run = std::min (numSamples - written, contiguous);
        if (mix.active)
            mixRun (mix, a, b, written, run);
        offset += run;
        written += run;
    }
}

void SynthVoice::mixWorkedOut (const Mix& mix, const RenditionCache::Stream& stream, int numSamples)
{
    // At most the two channels the output takes; a sound kept as one channel
    // plays it on both. While the loop point is unknown only the opening
    // plays (the caller keeps to it); after it, segment by segment.
    const int rightChannel = mix.stereo ? 1 % stream.channels : 0;
    const int computed = rightChannel == 0 ? 1 : 2;
    const int loopLength = stream.shape.loopLength;
    int written = 0;
    while (written < numSamples)
    {
        if (loopLength > 0 && offset >= loopLength)
        {
            offset = 0;
            segment = std::min (segment + 1, stream.shape.segments - 1);
        }
        const int run = loopLength > 0 ? std::min (numSamples - written, loopLength - offset) : numSamples - written;
        if (mix.active)
        {
            auto& render = scratchFor (computed, run);
            for (int c = 0; c < computed; ++c)
            {
                if (loopLength > 0)
                    loopedSamples (stream.sound, c, stream.shape, segment, offset, render.getWritePointer (c), run);
                else
                    transposeRange (stream.sound.source[c], stream.sound.sourceLength, stream.sound.ratio, offset,
                                    render.getWritePointer (c), run);
            }
            mixRun (mix, render.getReadPointer (0), render.getReadPointer (computed - 1), written, run);
        }
        offset += run;
        written += run;
    }
}

void SynthVoice::fillFromTiny (juce::AudioBuffer<float>& render, int numSamples)
{
    const int renderChannels = render.getNumChannels();
    for (int i = 0; i < numSamples; ++i)
    {
        if (tinyPosition >= tinyLoop)
            makeTinySeam();
        if (tinyPosition >= tinyLength)
            break; // the rest of the block stays silent
        for (int c = 0; c < renderChannels; ++c)
            render.setSample (c, i, tinyPlay[(size_t) ((c % tinyChannelCount) * tinyCapacity + tinyPosition)]);
        ++tinyPosition;
    }
}

void SynthVoice::makeTinySeam()
{
    const float* play[tinyChannels];
    const float* sound[tinyChannels];
    float* next[tinyChannels];
    for (int c = 0; c < tinyChannelCount; ++c)
    {
        play[c] = tinyPlay.data() + c * tinyCapacity;
        sound[c] = tinySound.data() + c * tinyCapacity;
        next[c] = tinyNext.data() + c * tinyCapacity;
    }
    // A tiny sound's play buffer keeps the sound's length from seam to seam.
    tinyLength = buildLoopSeam (play, tinyLength, tinyPosition, sound, tinyLength, tinyChannelCount, next);
    std::swap (tinyPlay, tinyNext);
    tinyPosition = 0;
}
