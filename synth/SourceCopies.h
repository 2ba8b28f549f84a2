#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

// Copies of captured sounds, one per sound (generation), kept while some
// rendition still reads its source: the owner may replace its own buffer
// meanwhile. A sound whose channels all hold the same samples (a mono signal
// on a stereo track) is kept as one channel. Nothing allocates after reserve().
class SourceCopies
{
public:
    static constexpr int maximumChannels = 8;

    // Room for `copies` sounds of up to `channels` x `samples`.
    void reserve (int copies, int channels, int samples);
    size_t reservedBytes() const noexcept;

    // The copy of `generation`, made from `buffer` if there is none yet and
    // counted as used once more; -1 when the buffer does not fit or every copy
    // is in use.
    int acquire (const juce::AudioBuffer<float>& buffer, uint32_t generation);
    void retain (int copy) noexcept;
    void release (int copy) noexcept;

    const float* const* channels (int copy) const noexcept { return entries[(size_t) copy].pointers; }
    int channelCount (int copy) const noexcept { return entries[(size_t) copy].channels; }
    int length (int copy) const noexcept { return entries[(size_t) copy].samples; }

    // How many channels of `buffer` differ: 1 when every channel holds the
    // same samples (up to 1e30, so that the channel average of equal values is
    // that value exactly), else all of them.
    static int distinctChannels (const juce::AudioBuffer<float>& buffer) noexcept;

private:
    struct Entry
    {
        uint32_t generation = 0;
        int users = 0;
        int channels = 0, samples = 0;
        float* pointers[maximumChannels] {};
    };
    std::vector<float> storage;
    std::vector<Entry> entries;
    int channelCapacity = 0, sampleCapacity = 0;
};
