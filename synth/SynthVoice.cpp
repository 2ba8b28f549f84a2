#include "synth/SynthVoice.h"

#include "synth/SoundTransforms.h"

#include <algorithm>
#include <cmath>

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

    renderBuffer.setSize (channels, blockSize, false, false, true);
}

void SynthVoice::setSource (const juce::AudioBuffer<float>& newSource, int newRootNote)
{
    sourceBuffer.makeCopyOf (newSource, true);
    rootNote = newRootNote;
}

void SynthVoice::setEnvelope (float attack, float decay, float sustain, float release)
{
    adsrParams = { attack, decay, sustain, release };
    adsr.setParameters (adsrParams);
}

void SynthVoice::startNote (int midiNoteNumber, float, juce::SynthesiserSound*, int)
{
    const int numChannels = sourceBuffer.getNumChannels();
    const int sourceLength = sourceBuffer.getNumSamples();
    const int semitones = midiNoteNumber - rootNote;
    const int length = numChannels > 0 ? transposedLength (sourceLength, rootNote, semitones) : 0;

    transposedBuffer.setSize (numChannels, length, false, false, true);

    if (length == 0)
    {
        // Nothing to play (no timbre captured yet, or a shift that leaves no
        // samples). Rather than hold the note silently until something stops
        // it, the voice gives it up at once and stays free for the next one.
        adsr.reset();
        clearCurrentNote();
        return;
    }

    const float ratio = transpositionRatio (semitones);
    for (int c = 0; c < numChannels; ++c)
        transposeChannel (sourceBuffer.getReadPointer (c), sourceLength, ratio,
                          transposedBuffer.getWritePointer (c), length);

    playBuffer.makeCopyOf (transposedBuffer, true);
    loopLength = findLoopPoint (transposedBuffer.getArrayOfReadPointers(), numChannels, length);
    playPosition = 0;

    adsr.noteOn();
}

void SynthVoice::stopNote (float, bool allowTailOff)
{
    adsr.noteOff();

    if (! allowTailOff || ! adsr.isActive())
        clearCurrentNote();
}

void SynthVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (! isVoiceActive() || transposedBuffer.getNumSamples() == 0)
        return;

    const int outputChannels = outputBuffer.getNumChannels();
    renderBuffer.setSize (outputChannels, numSamples, false, false, true);
    renderBuffer.clear();

    if (playBuffer.getNumSamples() > 0 && playBuffer.getNumChannels() > 0)
        fillRenderBuffer (numSamples);

    juce::dsp::AudioBlock<float> block (renderBuffer);
    outputGain.process (juce::dsp::ProcessContextReplacing<float> (block));

    adsr.applyEnvelopeToBuffer (renderBuffer, 0, numSamples);

    if (outputChannels >= 2)
    {
        // Constant power: the two gains are the cosine and sine of a quarter
        // turn swept by the pan.
        const float angle = (pan + 1.0f) * 3.1415927f * 0.25f;
        outputBuffer.addFrom (0, startSample, renderBuffer, 0, 0, numSamples, std::cos (angle));
        outputBuffer.addFrom (1, startSample, renderBuffer, 1 % renderBuffer.getNumChannels(), 0, numSamples, std::sin (angle));
    }
    else if (outputChannels == 1)
    {
        outputBuffer.addFrom (0, startSample, renderBuffer, 0, 0, numSamples);
    }

    if (! adsr.isActive())
        clearCurrentNote();
}

void SynthVoice::fillRenderBuffer (int numSamples)
{
    const int renderChannels = renderBuffer.getNumChannels();
    int written = 0;

    // Copies whole runs up to the next loop point, block end or buffer end;
    // a seam is made whenever the play position has reached the loop point
    // before the next sample is taken.
    while (written < numSamples)
    {
        if (playPosition >= loopLength)
            makeLoopSeam();

        const int playLength = playBuffer.getNumSamples();
        if (playPosition >= playLength)
            break; // the rest of the block stays silent

        // With a loop point of 0 a seam comes before every single sample.
        const int run = std::min ({ numSamples - written,
                                    playLength - playPosition,
                                    std::max (loopLength - playPosition, 1) });
        const int playChannels = playBuffer.getNumChannels();

        for (int c = 0; c < renderChannels; ++c)
            renderBuffer.copyFrom (c, written, playBuffer, c % playChannels, playPosition, run);

        playPosition += run;
        written += run;
    }
}

void SynthVoice::makeLoopSeam()
{
    const int soundLength = transposedBuffer.getNumSamples();
    if (soundLength == 0)
        return;

    // The play buffer is always a copy of, or a seam built from, the
    // transposed sound of the same note, so the channel counts agree.
    const int numChannels = playBuffer.getNumChannels();
    jassert (numChannels == transposedBuffer.getNumChannels());

    // The seam is built in place: its tail part moves down to the start of
    // the buffer, so no second buffer is needed. Each note's play buffer
    // keeps the sound's length from seam to seam, so neither resize below
    // happens in practice; they keep the storage right if it ever did.
    const int playLength = playBuffer.getNumSamples();
    const int newLength = loopSeamLength (playLength, playPosition, soundLength);

    if (newLength > playLength)
        playBuffer.setSize (numChannels, newLength, true, false, true);

    buildLoopSeam (playBuffer.getArrayOfReadPointers(), playLength, playPosition,
                   transposedBuffer.getArrayOfReadPointers(), soundLength,
                   numChannels, playBuffer.getArrayOfWritePointers());

    if (newLength < playLength)
        playBuffer.setSize (numChannels, newLength, true, false, true);

    playPosition = 0;
}
