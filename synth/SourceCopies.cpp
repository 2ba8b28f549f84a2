/*
 * Keeps a fixed pool of sound copies sliced out of one flat float array that reserve lays out, so
 * every index and pointer changes when reserve runs again. acquire hands out a copy in use with
 * the same generation and adds a user; otherwise it fills the first copy with no users. retain and
 * release move the user count, and a copy at zero users may be overwritten by the next new
 * generation.
 */
#include "synth/SourceCopies.h"

#include <cmath>
#include <cstring>

void SourceCopies::reserve (int copies, int channels, int samples)
{
    channelCapacity = juce::jlimit (0, maximumChannels, channels);
    sampleCapacity = std::max (samples, 0);
    // Copy e, channel c starts at (e * channelCapacity + c) * sampleCapacity; with 2 channels of
    // 100 samples, copy 1's channel 1 begins at 300.
    storage.assign ((size_t) std::max (copies, 0) * (size_t) channelCapacity * (size_t) sampleCapacity, 0.0f);
    entries.assign ((size_t) std::max (copies, 0), Entry {});
    for (size_t e = 0; e < entries.size(); ++e)
        for (int c = 0; c < channelCapacity; ++c)
            entries[e].pointers[c] = storage.data() + (e * (size_t) channelCapacity + (size_t) c) * (size_t) sampleCapacity;
}

size_t SourceCopies::reservedBytes() const noexcept
{
    return storage.capacity() * sizeof (float) + entries.capacity() * sizeof (Entry);
}

int SourceCopies::distinctChannels (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();
    if (channels <= 1)
        return std::max (channels, 0);
    const float* first = buffer.getReadPointer (0);
    for (int t = 0; t < samples; ++t)
        if (! (std::abs (first[t]) <= 1.0e30f))
            return channels;
    for (int c = 1; c < channels; ++c)
        if (std::memcmp (buffer.getReadPointer (c), first, sizeof (float) * (size_t) samples) != 0)
            return channels;
    return 1;
}

int SourceCopies::acquire (const juce::AudioBuffer<float>& buffer, uint32_t generation)
{
    int unused = -1;
    for (size_t e = 0; e < entries.size(); ++e)
    {
        // A generation is matched only while in use; an unused copy is refilled.
        if (entries[e].users > 0 && entries[e].generation == generation)
        {
            ++entries[e].users;
            return (int) e;
        }
        if (entries[e].users == 0 && unused < 0)
            unused = (int) e;
    }
    const int channels = distinctChannels (buffer);
    // On failure nothing changes and no user is counted.
    if (unused < 0 || channels <= 0 || channels > channelCapacity || buffer.getNumSamples() > sampleCapacity)
        return -1;

    auto& entry = entries[(size_t) unused];
    entry.generation = generation;
    entry.users = 1;
    entry.channels = channels;
    entry.samples = buffer.getNumSamples();
    for (int c = 0; c < channels; ++c)
        std::memcpy (entry.pointers[c], buffer.getReadPointer (c), sizeof (float) * (size_t) entry.samples);
    return unused;
}

void SourceCopies::retain (int copy) noexcept
{
    if (copy >= 0 && copy < (int) entries.size())
        ++entries[(size_t) copy].users;
}

void SourceCopies::release (int copy) noexcept
{
    // The count never drops below zero.
    if (copy >= 0 && copy < (int) entries.size() && entries[(size_t) copy].users > 0)
        --entries[(size_t) copy].users;
}
