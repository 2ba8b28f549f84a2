#include "synth/LoopedStream.h"
#include "synth/RenditionCache.h"
#include "synth/SoundTransforms.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <random>

namespace
{
juce::AudioBuffer<float> voiceLikeSound (int channels, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> jitter (-0.05f, 0.05f);
    juce::AudioBuffer<float> sound (channels, 3072);
    for (int c = 0; c < channels; ++c)
        for (int t = 0; t < 3072; ++t)
            sound.setSample (c, t, std::sin (0.071f * (float) t + (float) c) + 0.4f * std::sin (0.213f * (float) t) + jitter (rng));
    return sound;
}

// The stream a voice plays, made the plain way: resample, find the loop
// point, and rebuild the play buffer at every seam.
std::vector<std::vector<float>> referenceStream (const juce::AudioBuffer<float>& source, int root, int note, int samples)
{
    const int channels = source.getNumChannels();
    const int length = transposedLength (source.getNumSamples(), root, note - root);
    juce::AudioBuffer<float> sound (channels, length), play (channels, length);
    for (int c = 0; c < channels; ++c)
        transposeChannel (source.getReadPointer (c), source.getNumSamples(), transpositionRatio (note - root),
                          sound.getWritePointer (c), length);
    const int loop = findLoopPoint (sound.getArrayOfReadPointers(), channels, length);
    play.makeCopyOf (sound);
    std::vector<std::vector<float>> out ((size_t) channels);
    int position = 0;
    for (int i = 0; i < samples; ++i)
    {
        if (position >= loop)
        {
            juce::AudioBuffer<float> next (channels, loopSeamLength (play.getNumSamples(), position, length));
            buildLoopSeam (play.getArrayOfReadPointers(), play.getNumSamples(), position,
                           sound.getArrayOfReadPointers(), length, channels, next.getArrayOfWritePointers());
            play.makeCopyOf (next);
            position = 0;
        }
        for (int c = 0; c < channels; ++c)
            out[(size_t) c].push_back (play.getSample (c, position));
        ++position;
    }
    return out;
}

RenditionCache::Limits limitsFor (size_t arenaFloats, int longestSound, int renditions = 256, int copies = 16)
{
    RenditionCache::Limits limits;
    limits.arenaFloats = arenaFloats;
    limits.longestSound = longestSound;
    limits.renditions = renditions;
    limits.sourceCopies = copies;
    limits.sampleRate = 48000.0;
    return limits;
}

// What a voice reads of a rendition, stored or worked out from the timbre,
// once its loop point is known.
std::vector<std::vector<float>> cachedStream (RenditionCache& cache, int id, int channels, int samples)
{
    cache.finish (id); // its loop point may not be known yet
    const auto stream = cache.stream (id);
    std::vector<std::vector<float>> out ((size_t) channels);
    int segment = 0, offset = 0;
    const int loopLength = stream.isStored() ? stream.loopLength : stream.shape.loopLength;
    const int segments = stream.isStored() ? stream.segments : stream.shape.segments;
    for (int i = 0; i < samples; ++i)
    {
        if (offset >= loopLength)
        {
            offset = 0;
            segment = std::min (segment + 1, segments - 1);
        }
        for (int c = 0; c < channels; ++c)
        {
            float value = 0.0f;
            int contiguous = 0;
            if (stream.isStored())
                value = *stream.at (segment, c % stream.channels, offset, contiguous);
            else
                loopedSamples (stream.sound, c % stream.sound.channels, stream.shape, segment, offset, &value, 1);
            out[(size_t) c].push_back (value);
        }
        ++offset;
    }
    return out;
}
}

// Stored, or worked out from the timbre where there is no room to store it,
// the stream is what the voice's seam-by-seam playback makes.
TEST (RenditionCache, StreamIsTheSeamBySeamPlaybackSampleForSample)
{
    const auto mono = voiceLikeSound (1, 1), stereo = voiceLikeSound (2, 2);
    for (size_t room : { (size_t) 1 << 21, (size_t) 0 })
    {
        RenditionCache cache;
        cache.prepare (limitsFor (room, 3072 * 16));
        int source = 0;
        for (const auto* sound : { &mono, &stereo })
            for (int shift : { 0, 1, -1, 7, -12, 12, -30, 24, 47 })
            {
                SCOPED_TRACE ("room " + std::to_string (room) + ", channels " + std::to_string (sound->getNumChannels())
                              + ", shift " + std::to_string (shift));
                const RenditionCache::Source s { sound, 60, (uint32_t) ++source };
                const int id = cache.acquire (s, 60 + shift);
                ASSERT_GE (id, 0);
                cache.advance (1 << 24); // everything is due
                EXPECT_EQ (cache.stream (id).isStored(), room > 0);
                const int samples = 4 * transposedLength (3072, 60, shift) + 500;
                EXPECT_EQ (cachedStream (cache, id, sound->getNumChannels(), samples),
                           referenceStream (*sound, 60, 60 + shift, samples));
                cache.release (id);
            }
    }
}

TEST (RenditionCache, SharesANoteAndKeepsWhatIsSoundingWhenRoomRunsOut)
{
    const auto sound = voiceLikeSound (2, 3);
    RenditionCache cache;
    // Room for a handful of unshifted renditions only, and eight renditions.
    cache.prepare (limitsFor (6 * 2 * 3072, 3072 * 4, 8));
    const RenditionCache::Source s { &sound, 60, 1 };

    const int a = cache.acquire (s, 60);
    EXPECT_EQ (cache.acquire (s, 60), a); // the same note is shared
    EXPECT_TRUE (cache.isCached (1, 60));
    EXPECT_FALSE (cache.isCached (2, 60)); // another timbre is another rendition
    cache.advance (1 << 24);

    // Stored notes that nobody plays give way as room is needed, the oldest
    // first, and the one still playing stays.
    for (int note = 61; note < 70; ++note)
    {
        const int id = cache.acquire (s, note);
        cache.advance (1 << 24);
        cache.release (id);
    }
    EXPECT_TRUE (cache.isCached (1, 60));
    EXPECT_TRUE (cache.isCached (1, 69));
    EXPECT_FALSE (cache.isCached (1, 61));

    // More playing notes than the arena holds still sound, worked out from
    // the timbre; only when every rendition plays does a note find none.
    std::vector<int> held;
    for (int note = 50; note < 57; ++note)
        held.push_back (cache.acquire (s, note));
    cache.advance (1 << 24);
    for (int id : held)
        ASSERT_GE (id, 0);
    const auto unstored = std::find_if (held.begin(), held.end(), [&] (int id) { return ! cache.stream (id).isStored(); });
    ASSERT_NE (unstored, held.end());
    const int note = 50 + (int) (unstored - held.begin());
    EXPECT_EQ (cachedStream (cache, *unstored, 2, 20000), referenceStream (sound, 60, note, 20000));
    EXPECT_EQ (cache.acquire (s, 40), -1); // all eight renditions play: none can give way
    for (int id : held)
        cache.release (id);
    EXPECT_GE (cache.acquire (s, 40), 0);
}

// A note starts on the opening of its sound, which is the resampled timbre;
// the loop point is found by the blocks' work as late as it can be and still
// before the voice reaches the earliest loop point there can be: with many
// notes started at once, the first blocks leave them all waiting, and every
// one is found in time, also when some blocks are busy with other work. A
// note that stops sounding first is given up.
TEST (RenditionCache, LoopPointsAreFoundLateButInTime)
{
    for (const int busyEvery : { 0, 3 })
    {
        SCOPED_TRACE (busyEvery == 0 ? "no busy blocks" : "every third block busy");
        const auto sound = voiceLikeSound (2, 6);
        RenditionCache cache;
        cache.prepare (limitsFor (1 << 21, 3072 * 32, 64));
        const RenditionCache::Source s { &sound, 72, 1 };

        std::vector<int> ids;
        for (int note = 72 - 48; note < 72 - 36; ++note)
            ids.push_back (cache.acquire (s, note));
        const int given = cache.acquire (s, 72 - 30);
        const int earliest = cache.stream (ids.back()).earliestLoop; // the shortest of them
        ASSERT_GT (earliest, 4000);

        const auto length = transposedLength (3072, 72, -30);
        std::vector<float> opening ((size_t) LoopPointSearch::earliestLoopPointFor (length));
        const auto reference = referenceStream (sound, 72, 72 - 30, (int) opening.size());
        for (int c = 0; c < 2; ++c)
        {
            const auto pending = cache.stream (given);
            ASSERT_TRUE (pending.isPending());
            transposeRange (pending.sound.source[c], pending.sound.sourceLength, pending.sound.ratio, 0, opening.data(), (int) opening.size());
            EXPECT_TRUE (std::equal (opening.begin(), opening.end(), reference[(size_t) c].begin()));
        }
        cache.release (given);
        EXPECT_FALSE (cache.isCached (1, 72 - 30));
        EXPECT_EQ (cache.counters.givenUp, 1);

        std::vector<int> due;
        for (int id : ids)
            due.push_back (cache.stream (id).earliestLoop);
        const int lastDue = *std::max_element (due.begin(), due.end());
        for (int played = 0, n = 64; played <= lastDue; played += n)
        {
            if (played < earliest / 4)
            {
                for (int id : ids)
                    EXPECT_TRUE (cache.stream (id).isPending()) << "after " << played;
            }
            // Blocks busy with other work leave theirs to the blocks after them.
            cache.advance (n, busyEvery > 0 && (played / n) % busyEvery == 0);
            // A voice renders [played, played + n) after this: what it reaches is known.
            for (size_t i = 0; i < ids.size(); ++i)
            {
                if (played + n > due[i])
                {
                    EXPECT_FALSE (cache.stream (ids[i]).isPending()) << "note " << i << " at " << played;
                }
            }
        }
        EXPECT_EQ (cache.counters.late, 0);
        EXPECT_EQ (cachedStream (cache, ids.front(), 2, 200000), referenceStream (sound, 72, 72 - 48, 200000));
    }
}

// The cache reads the timbre when a note starts and keeps its own copy: the
// owner may capture a new timbre into the same buffer while the old one's
// renditions are still being worked on.
TEST (RenditionCache, KeepsTheTimbreItNeedsWhenTheOwnersBufferChanges)
{
    auto buffer = voiceLikeSound (2, 8);
    const auto original = buffer;
    RenditionCache cache;
    cache.prepare (limitsFor (1 << 22, 3072 * 16));
    const int id = cache.acquire ({ &buffer, 60, 1 }, 60 - 24);
    const auto next = voiceLikeSound (2, 9);
    buffer.makeCopyOf (next);
    const int later = cache.acquire ({ &buffer, 60, 2 }, 60 - 24);
    ASSERT_NE (id, later);
    cache.advance (1 << 24);
    EXPECT_EQ (cachedStream (cache, id, 2, 30000), referenceStream (original, 60, 60 - 24, 30000));
    EXPECT_EQ (cachedStream (cache, later, 2, 30000), referenceStream (next, 60, 60 - 24, 30000));
}

// The next timbre copied ahead: its notes play that copy, made before the
// first of them started (the buffer's later content shows which copy they
// play, though an owner must not change it), and once the copy is let go, a
// sound with that generation is copied anew.
TEST (RenditionCache, NotesPlayTheCopyMadeAheadUntilItIsLetGo)
{
    auto buffer = voiceLikeSound (2, 8);
    const auto original = buffer;
    const auto other = voiceLikeSound (2, 9);
    RenditionCache cache;
    cache.prepare (limitsFor (1 << 22, 3072 * 16));

    cache.copyAhead ({ &buffer, 60, 5 });
    buffer.makeCopyOf (other);
    const int first = cache.acquire ({ &buffer, 60, 5 }, 60 - 24);
    ASSERT_GE (first, 0);
    cache.advance (1 << 24);
    EXPECT_EQ (cachedStream (cache, first, 2, 30000), referenceStream (original, 60, 60 - 24, 30000));

    cache.copyAhead ({});
    cache.release (first);
    const int second = cache.acquire ({ &buffer, 60, 5 }, 60 - 19);
    ASSERT_GE (second, 0);
    cache.advance (1 << 24);
    EXPECT_EQ (cachedStream (cache, second, 2, 30000), referenceStream (other, 60, 60 - 19, 30000));
}

// A timbre whose channels hold the same samples (a mono signal on a stereo
// track) is kept as one channel and played on both: the stream is exactly the
// two-channel one. A single differing sample keeps both channels.
TEST (RenditionCache, SameChannelsAreKeptOnceAndPlayExactlyAsTwo)
{
    const auto mono = voiceLikeSound (1, 5);
    juce::AudioBuffer<float> doubled (2, 3072);
    for (int c = 0; c < 2; ++c)
        doubled.copyFrom (c, 0, mono, 0, 0, 3072);
    auto nearlyDoubled = doubled;
    nearlyDoubled.setSample (1, 1000, nearlyDoubled.getSample (1, 1000) + 0.001f);

    RenditionCache cache;
    cache.prepare (limitsFor (1 << 20, 3072 * 16));
    uint32_t generation = 0;
    for (int shift : { 0, -13, -30, 9 })
    {
        SCOPED_TRACE ("shift " + std::to_string (shift));
        const int samples = 3 * transposedLength (3072, 60, shift) + 700;

        const int same = cache.acquire ({ &doubled, 60, ++generation }, 60 + shift);
        ASSERT_GE (same, 0);
        EXPECT_EQ (cache.stream (same).channels, 1);
        EXPECT_EQ (cachedStream (cache, same, 2, samples), referenceStream (doubled, 60, 60 + shift, samples));
        cache.release (same);

        const int different = cache.acquire ({ &nearlyDoubled, 60, ++generation }, 60 + shift);
        ASSERT_GE (different, 0);
        EXPECT_EQ (cache.stream (different).channels, 2);
        EXPECT_EQ (cachedStream (cache, different, 2, samples), referenceStream (nearlyDoubled, 60, 60 + shift, samples));
        cache.release (different);
    }
}
