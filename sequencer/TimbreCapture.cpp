#include "sequencer/TimbreCapture.h"

#include <algorithm>
#include <cmath>

int findStableRun (const int* notes, const int* confidences, int n)
{
    if (n < stableRunEntries)
        return -1;

    int i = 0;
    while (i < n)
    {
        if (confidences[i] < fullConfidence)
        {
            ++i;
            continue;
        }

        int j = i + 1;
        while (j < n && notes[j] == notes[i] && confidences[j] >= fullConfidence)
            ++j;

        if (j - i >= stableRunEntries)
            return i;
        i = j;
    }
    return -1;
}

int64_t timbreStartSample (int runStart)
{
    return (static_cast<int64_t> (runStart) + 1) * analysisWindowSamples;
}

bool extractTimbre (const float* const* recording, int numChannels, int64_t recordingLength, int runStart, float* const* timbre)
{
    const int64_t start = timbreStartSample (runStart);
    if (runStart < 0 || start + timbreSamples > recordingLength)
        return false;

    for (int c = 0; c < numChannels; ++c)
    {
        if (recording[c] == nullptr)
            std::fill (timbre[c], timbre[c] + timbreSamples, 0.0f);
        else
            std::copy (recording[c] + start, recording[c] + start + timbreSamples, timbre[c]);
    }
    normaliseTimbre (timbre, numChannels, timbreSamples);
    return true;
}

void normaliseTimbre (float* const* channels, int numChannels, int numSamples)
{
    // The largest magnitude, kept in eight running maxima that do not wait
    // for each other (one running maximum waits for the previous comparison
    // at every sample). The maximum of values that are never NaN does not
    // depend on the order they are taken in, and a NaN is passed over in
    // every lane as it is in one: the peak is the same.
    constexpr int lanes = 8;
    float lanePeaks[lanes] {};
    for (int c = 0; c < numChannels; ++c)
    {
        const float* x = channels[c];
        int k = 0;
        for (; k + lanes <= numSamples; k += lanes)
            for (int l = 0; l < lanes; ++l)
                lanePeaks[l] = std::max (lanePeaks[l], std::abs (x[k + l]));
        for (; k < numSamples; ++k)
            lanePeaks[0] = std::max (lanePeaks[0], std::abs (x[k]));
    }
    float peak = 0.0f;
    for (float lanePeak : lanePeaks)
        peak = std::max (peak, lanePeak);

    if (! (peak > 0.0f))
        return;

    const float gain = 1.0f / peak;
    for (int c = 0; c < numChannels; ++c)
        for (int k = 0; k < numSamples; ++k)
            channels[c][k] *= gain;
}

void makeTimbreView (const float* const* timbre, int numChannels, int numSamples, float* const* view)
{
    const int fadeLength = numSamples / 10;
    const float step = fadeLength > 0 ? 1.0f / static_cast<float> (fadeLength) : 0.0f;

    for (int c = 0; c < numChannels; ++c)
    {
        float* out = view[c];
        if (out != timbre[c])
            std::copy (timbre[c], timbre[c] + numSamples, out);

        float gain = 0.0f;
        for (int k = 0; k < fadeLength; ++k)
        {
            out[k] *= gain;
            gain += step;
        }

        gain = 1.0f;
        for (int k = numSamples - fadeLength; k < numSamples; ++k)
        {
            out[k] *= gain;
            gain -= step;
        }

        for (int k = 0; k < numSamples; ++k)
            out[k] *= timbreViewGain;
    }
}

//==============================================================================
void CaptureRecorder::prepare (int numChannels, int maxBlockSize)
{
    channels = std::max (0, numChannels);
    capacity = 6 * analysisWindowSamples + 2 * std::max (0, maxBlockSize);
    ring.assign (static_cast<std::size_t> (channels) * static_cast<std::size_t> (capacity), 0.0f);
    cut.assign (static_cast<std::size_t> (channels) * timbreSamples, 0.0f);
    aheadInto.assign (static_cast<std::size_t> (channels), nullptr);
    beginCycle (0, false);
}

void CaptureRecorder::beginCycle (int64_t captureLength, bool firstEntryIsDropped)
{
    length = std::max<int64_t> (0, captureLength);
    writePos = 0;
    skipNextEntry = firstEntryIsDropped;
    entryCount = 0;
    earliestRunStart = 0;
    runStart = 0;
    runNote = -1;
    runLength = 0;
    runFound = false;
    lost = false;
    ahead = Ahead::waiting;
    aheadDone = 0;
    aheadPeak = 0.0f;
    aheadGain = 1.0f;
}

int64_t CaptureRecorder::earliestNeededSample() const
{
    return timbreStartSample (earliestRunStart);
}

void CaptureRecorder::addHistoryEntry (int note, int confidence)
{
    if (runFound)
        return;

    if (skipNextEntry)
    {
        skipNextEntry = false;
        return;
    }

    const int index = entryCount++;
    if (confidence < fullConfidence)
    {
        runLength = 0;
        earliestRunStart = index + 1;
        return;
    }

    if (runLength > 0 && note == runNote)
    {
        ++runLength;
    }
    else
    {
        runStart = index;
        runNote = note;
        runLength = 1;
        earliestRunStart = index;
    }

    if (runLength >= stableRunEntries)
    {
        runFound = true;
        takeRunFromRing();
    }
}

void CaptureRecorder::takeRunFromRing()
{
    std::fill (cut.begin(), cut.end(), 0.0f);
    if (capacity <= 0)
        return;

    const int64_t start = timbreStartSample (runStart);
    const int64_t end = std::min (writePos, start + timbreSamples);
    const int64_t oldestInRing = std::max<int64_t> (0, writePos - capacity);
    if (start < end && start < oldestInRing)
        lost = true;

    // In at most two contiguous pieces: up to the ring's end, then from its
    // start (one remainder per piece rather than one per sample).
    int64_t pos = std::max (start, oldestInRing);
    while (pos < end)
    {
        const int slot = static_cast<int> (pos % capacity);
        const int piece = static_cast<int> (std::min<int64_t> (end - pos, capacity - slot));
        for (int c = 0; c < channels; ++c)
            std::copy (ringChannel (c) + slot, ringChannel (c) + slot + piece, cutChannel (c) + (pos - start));
        pos += piece;
    }
}

int CaptureRecorder::record (const float* const* input, int numInputChannels, int numSamples)
{
    const int64_t room = std::max<int64_t> (0, length - writePos);
    const int count = static_cast<int> (std::min<int64_t> (room, std::max (0, numSamples)));
    if (count == 0)
        return 0;

    auto source = [&] (int c) -> const float* { return c < numInputChannels && input != nullptr ? input[c] : nullptr; };

    if (! runFound)
    {
        if (capacity > 0)
        {
            // Positions writePos - capacity ... writePos + count - capacity - 1 get overwritten.
            if (writePos + count - capacity > earliestNeededSample())
                lost = true;

            // At most two contiguous pieces: up to the ring's end, then from
            // its start (a block longer than the ring keeps its last samples).
            const int firstSlot = static_cast<int> (writePos % capacity);
            for (int c = 0; c < channels; ++c)
            {
                const float* src = source (c);
                float* dst = ringChannel (c);
                int done = std::max (0, count - capacity);
                int slot = static_cast<int> ((firstSlot + done) % capacity);
                while (done < count)
                {
                    const int piece = std::min (count - done, capacity - slot);
                    if (src != nullptr)
                        std::copy (src + done, src + done + piece, dst + slot);
                    else
                        std::fill (dst + slot, dst + slot + piece, 0.0f);
                    done += piece;
                    slot = 0;
                }
            }
        }
    }
    else
    {
        const int64_t start = timbreStartSample (runStart);
        const int64_t from = std::max (writePos, start);
        const int64_t to = std::min (writePos + count, start + timbreSamples);
        for (int c = 0; c < channels && from < to; ++c)
        {
            const float* src = source (c);
            float* dst = cutChannel (c);
            for (int64_t pos = from; pos < to; ++pos)
                dst[pos - start] = src != nullptr ? src[pos - writePos] : 0.0f;
        }
    }

    writePos += count;
    return count;
}

bool CaptureRecorder::captureTimbre (float* const* timbre) const
{
    if (! runFound || timbreStartSample (runStart) + timbreSamples > length)
        return false;

    if (ahead == Ahead::done && isAheadInto (timbre))
        return true;
    if (ahead == Ahead::scaling && isAheadInto (timbre))
    {
        // The values the capture ahead has not reached yet, as it would have.
        scaleAhead (timbre, aheadDone, channels * timbreSamples);
        return true;
    }

    for (int c = 0; c < channels; ++c)
        std::copy (cutChannel (c), cutChannel (c) + timbreSamples, timbre[c]);
    normaliseTimbre (timbre, channels, timbreSamples);
    return true;
}

void CaptureRecorder::scaleAhead (float* const* timbre, int from, int to) const
{
    // A silent sound is copied as it is.
    const bool silent = ! (aheadPeak > 0.0f);
    for (int v = from; v < to; ++v)
    {
        const float value = cut[static_cast<std::size_t> (v)];
        timbre[v / timbreSamples][v % timbreSamples] = silent ? value : value * aheadGain;
    }
}

bool CaptureRecorder::hasCapturedAhead (const float* const* timbre) const
{
    return ahead == Ahead::done && isAheadInto (timbre);
}

bool CaptureRecorder::isAheadInto (const float* const* timbre) const
{
    for (int c = 0; c < channels; ++c)
        if (aheadInto[static_cast<std::size_t> (c)] != timbre[c])
            return false;
    return true;
}

void CaptureRecorder::captureAhead (float* const* timbre, int numSamples)
{
    if (ahead == Ahead::done || ! runFound || writePos < timbreStartSample (runStart) + timbreSamples)
        return;

    // The same peak and the same products as normaliseTimbre: the largest
    // magnitude does not depend on the order the values are taken in (a NaN
    // is passed over wherever it comes), and each value is scaled once by the
    // same gain (a silent sound is copied as it is).
    const int total = channels * timbreSamples;
    int budget = std::max (256, 8 * std::max (numSamples, 0));
    if (ahead == Ahead::waiting)
    {
        ahead = Ahead::gatheringPeak;
        aheadDone = 0;
        aheadPeak = 0.0f;
        for (int c = 0; c < channels; ++c)
            aheadInto[static_cast<std::size_t> (c)] = timbre[c];
    }
    if (! isAheadInto (timbre))
    {
        // Other storage than the work began on: begin again there.
        ahead = Ahead::waiting;
        captureAhead (timbre, numSamples);
        return;
    }
    if (ahead == Ahead::gatheringPeak)
    {
        const int end = std::min (total, aheadDone + budget);
        for (int v = aheadDone; v < end; ++v)
            aheadPeak = std::max (aheadPeak, std::abs (cut[static_cast<std::size_t> (v)]));
        budget -= end - aheadDone;
        aheadDone = end;
        if (aheadDone < total)
            return;
        aheadGain = aheadPeak > 0.0f ? 1.0f / aheadPeak : 1.0f;
        ahead = Ahead::scaling;
        aheadDone = 0;
    }
    const int end = std::min (total, aheadDone + budget);
    scaleAhead (timbre, aheadDone, end);
    aheadDone = end;
    if (aheadDone == total)
        ahead = Ahead::done;
}
