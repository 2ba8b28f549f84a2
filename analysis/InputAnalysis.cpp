#include "analysis/InputAnalysis.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double estimatorRate = 44100.0;
}

void InputAnalysis::reserveHistory (std::size_t windowCount)
{
    frequencyHistory.reserve (windowCount);
    noteHistory.reserve (windowCount);
    confidenceHistory.reserve (windowCount);
}

void InputAnalysis::reserveBlock (int maximumBlockSize)
{
    // A block completes at most one window per windowSize samples, and one
    // more with what the last block left in the window.
    heardThisBlock.reserve ((std::size_t) std::max (maximumBlockSize, 0) / windowSize + 2);
}

// Mono mix of samples start ... start + count - 1 into monoScratch (count <= windowSize):
// the channels are summed in channel order, then scaled by 1 / c.
void InputAnalysis::mixToMono (const float* const* channels, int numChannels, int start, int count)
{
    float* mono = monoScratch.data();
    std::fill (mono, mono + count, 0.0f);

    if (numChannels < 1)
        return;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* src = channels[ch] + start;
        for (int i = 0; i < count; ++i)
            mono[i] += src[i];
    }

    const float scale = 1.0f / static_cast<float> (numChannels);
    for (int i = 0; i < count; ++i)
        mono[i] *= scale;
}

// Squares in single precision, summed in double, over the whole block's mono mix.
// The mix is built chunk by chunk, so when the block fits one chunk the scratch
// is left holding it.
double InputAnalysis::sumOfSquares (const float* const* channels, int numChannels, int numSamples)
{
    double sum = 0.0;
    for (int start = 0; start < numSamples; start += windowSize)
    {
        const int count = std::min (windowSize, numSamples - start);
        mixToMono (channels, numChannels, start, count);
        for (int i = 0; i < count; ++i)
        {
            const float square = monoScratch[static_cast<size_t> (i)] * monoScratch[static_cast<size_t> (i)];
            sum += square;
        }
    }
    return sum;
}

void InputAnalysis::analyse (const float* const* channels, int numChannels, int numSamples, double sampleRate)
{
    heardThisBlock.clear();
    windowAnalysed = false;
    if (numSamples <= 0)
        return;

    const float rms = static_cast<float> (std::sqrt (sumOfSquares (channels, numChannels, numSamples) / numSamples));
    const bool gated = rms < gateThreshold;

    if (gated)
    {
        std::fill (monoScratch.begin(), monoScratch.end(), 0.0f);
        for (int start = 0; start < numSamples; start += windowSize)
            appendToWindow (monoScratch.data(), std::min (windowSize, numSamples - start), sampleRate);
        return;
    }

    if (numSamples <= windowSize)
    {
        appendToWindow (monoScratch.data(), numSamples, sampleRate); // still holds the mix
        return;
    }

    for (int start = 0; start < numSamples; start += windowSize)
    {
        const int count = std::min (windowSize, numSamples - start);
        mixToMono (channels, numChannels, start, count);
        appendToWindow (monoScratch.data(), count, sampleRate);
    }
}

// Copies `count` (<= windowSize) mono samples into the window, analysing the
// window each time it becomes full and carrying the rest over into the next one.
void InputAnalysis::appendToWindow (const float* mono, int count, double sampleRate)
{
    int done = 0;
    while (done < count)
    {
        const int take = std::min (count - done, windowSize - analysisFill);
        std::copy (mono + done, mono + done + take, analysisWindow.begin() + analysisFill);
        trackedWindow.append (mono + done, take);
        analysisFill += take;
        done += take;

        if (analysisFill >= windowSize)
        {
            analyseFullWindow (sampleRate);
            analysisFill = 0;
            trackedWindow.clear();
        }
    }
}

void InputAnalysis::analyseFullWindow (double sampleRate)
{
    windowAnalysed = true;
    const double trackedAtReferenceRate = pitchTracker.track (trackedWindow);
    const double frequency = trackedAtReferenceRate * (sampleRate / estimatorRate);

    if (windowGate == nullptr || ! windowGate->windowHeard (frequency != 0.0))
        return;

    const float storedFrequency = static_cast<float> (frequency);
    const int note = noteForFrequency (storedFrequency);
    const int confidence = pitchTracker.confidence;

    if (frequencyHistory.size() < maxHistoryEntries)
    {
        frequencyHistory.push_back (storedFrequency);
        noteHistory.push_back (note);
        confidenceHistory.push_back (confidence);
    }

    if (storedFrequency > 0.0f)
        ++pitchedEntries;

    heardThisBlock.push_back ({ note, confidence });
}

void InputAnalysis::resetHistory()
{
    analysisFill = 0;
    trackedWindow.clear();
    pitchedEntries = 0;
    frequencyHistory.clear();
    noteHistory.clear();
    confidenceHistory.clear();
}

void InputAnalysis::dropOldestHistoryEntry()
{
    if (! frequencyHistory.empty())
    {
        if (frequencyHistory.front() > 0.0f && pitchedEntries > 0)
            --pitchedEntries;
        frequencyHistory.erase (frequencyHistory.begin());
    }
    if (! noteHistory.empty())
        noteHistory.erase (noteHistory.begin());
    if (! confidenceHistory.empty())
        confidenceHistory.erase (confidenceHistory.begin());
}

int InputAnalysis::noteForFrequency (float frequency)
{
    if (! (frequency > 0.0f) || ! std::isfinite (frequency))
        return -1;

    const float note = 12.0f * std::log2 (frequency / 440.0f) + 69.0f;
    return static_cast<int> (std::round (note));
}

int InputAnalysis::highestNote (double sampleRate)
{
    return noteForFrequency ((float) (highestTrackedFrequency * (sampleRate / estimatorRate)));
}
