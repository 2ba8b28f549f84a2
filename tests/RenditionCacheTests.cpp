#include "synth/RenditionCache.h"
#include "synth/SoundTransforms.h"

#include <gtest/gtest.h>

#include <bitset>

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

std::vector<std::vector<float>> cachedStream (RenditionCache& cache, int id, int channels, int samples)
{
    cache.finish (id); // a long note's rendition may still be pending
    const auto stream = cache.stream (id);
    std::vector<std::vector<float>> out ((size_t) channels);
    int segment = 0, offset = 0;
    for (int i = 0; i < samples; ++i)
    {
        if (offset >= stream.loopLength)
        {
            offset = 0;
            segment = std::min (segment + 1, stream.segments - 1);
        }
        for (int c = 0; c < channels; ++c)
        {
            int contiguous = 0;
            out[(size_t) c].push_back (*stream.at (segment, c % stream.channels, offset, contiguous));
        }
        ++offset;
    }
    return out;
}
}

TEST (RenditionCache, StreamIsTheSeamBySeamPlaybackSampleForSample)
{
    RenditionCache cache;
    cache.prepare (1 << 20, 3072 * 16);
    const auto mono = voiceLikeSound (1, 1), stereo = voiceLikeSound (2, 2);
    int source = 0;
    for (const auto* sound : { &mono, &stereo })
        for (int shift : { 0, 1, -1, 7, -12, 12, -30, 24, 47 })
        {
            SCOPED_TRACE ("channels " + std::to_string (sound->getNumChannels()) + " shift " + std::to_string (shift));
            const RenditionCache::Source s { sound, 60, (uint32_t) ++source };
            const int id = cache.acquire (s, 60 + shift);
            ASSERT_GE (id, 0);
            const int samples = 4 * transposedLength (3072, 60, shift) + 500;
            EXPECT_EQ (cachedStream (cache, id, sound->getNumChannels(), samples),
                       referenceStream (*sound, 60, 60 + shift, samples));
            cache.release (id);
        }
}

TEST (RenditionCache, SharesANoteAndKeepsWhatIsSoundingWhenRoomRunsOut)
{
    const auto sound = voiceLikeSound (2, 3);
    RenditionCache cache;
    // Room for a handful of unshifted renditions only.
    cache.prepare (6 * 2 * 3072, 3072 * 4, 8);
    const RenditionCache::Source s { &sound, 60, 1 };

    const int a = cache.acquire (s, 60);
    EXPECT_EQ (cache.acquire (s, 60), a); // the same note is shared
    EXPECT_TRUE (cache.isCached (1, 60));
    EXPECT_FALSE (cache.isCached (2, 60)); // another timbre is another rendition

    // Fill the room with notes that nobody holds: they give way as needed,
    // the oldest first, and the held one stays.
    for (int note = 61; note < 70; ++note)
        cache.prepareNote (s, note);
    EXPECT_TRUE (cache.isCached (1, 60));
    EXPECT_TRUE (cache.isCached (1, 69));
    EXPECT_FALSE (cache.isCached (1, 61));

    // More held notes than the arena holds still get their sound (outside the
    // arena); only when every slot is held does a note find none.
    std::vector<int> held;
    for (int note = 70; note < 77; ++note)
        held.push_back (cache.acquire (s, note));
    for (int id : held)
        ASSERT_GE (id, 0);
    EXPECT_EQ (cachedStream (cache, held.back(), 2, 9000), referenceStream (sound, 60, 76, 9000));
    EXPECT_EQ (cache.acquire (s, 40), -1); // all eight slots are sounding: nothing can give way
    for (int id : held)
        cache.release (id);
    EXPECT_GE (cache.acquire (s, 40), 0);
}

// Work ahead prepares the next sound's notes without pushing out the sound in
// force, which the current notes still draw on: it takes room from older
// sounds, and when there is none it waits until the next sound takes over.
TEST (RenditionCache, WorkAheadKeepsTheSoundInForceAndWaitsForItsTurn)
{
    const auto sound = voiceLikeSound (2, 4);
    RenditionCache cache;
    cache.prepare (1 << 20, 3072 * 4, 4, 3072 * 4); // four slots, room to spare
    const RenditionCache::Source older { &sound, 60, 1 }, inForce { &sound, 60, 2 }, next { &sound, 60, 3 };

    cache.prepareNote (older, 60);
    for (int note : { 60, 61, 62 })
        cache.release (cache.acquire (inForce, note));

    const int planned[] = { 60, 61 };
    cache.planAhead (next, planned, 2);
    const long long plenty = 1LL << 40;
    EXPECT_FALSE (cache.workAhead (plenty));
    EXPECT_FALSE (cache.isCached (1, 60));   // the older sound gave way
    EXPECT_TRUE (cache.isCached (3, 60));
    EXPECT_FALSE (cache.isCached (3, 61));   // no more room without the sound in force
    for (int note : { 60, 61, 62 })
        EXPECT_TRUE (cache.isCached (2, note));
    EXPECT_FALSE (cache.workAhead (plenty)); // nothing changed: still waiting

    // The next sound takes over; the waiting note is stored at once.
    cache.release (cache.acquire (next, 60));
    EXPECT_TRUE (cache.workAhead (plenty));
    EXPECT_TRUE (cache.isCached (3, 61));
    EXPECT_EQ (cachedStream (cache, cache.acquire (next, 61), 2, 9000), referenceStream (sound, 60, 61, 9000));
}

// Room for the next sound also comes from the sound in force once it is known
// to play only some notes for the rest of its time, and from notes that stop
// sounding: a waiting note tries again then, and takes only what may go.
TEST (RenditionCache, WorkAheadTakesRoomTheSoundInForceNoLongerNeeds)
{
    const auto sound = voiceLikeSound (2, 5);
    RenditionCache cache;
    cache.prepare (1 << 20, 3072 * 4, 4, 3072 * 4); // four slots
    const RenditionCache::Source inForce { &sound, 60, 2 }, next { &sound, 60, 3 };

    const int held = cache.acquire (inForce, 60); // sounding
    for (int note : { 61, 62, 63 })
        cache.release (cache.acquire (inForce, note));

    const int planned[] = { 60, 61, 62 };
    cache.planAhead (next, planned, 3);
    const long long plenty = 1LL << 40;
    EXPECT_FALSE (cache.workAhead (plenty)); // every slot is the sound in force
    EXPECT_FALSE (cache.isCached (3, 60));

    // The rest of the cycle plays 60 (sounding anyway) and 63: 61 and 62 may go.
    std::bitset<128> stillPlayed;
    stillPlayed.set (60).set (63);
    cache.wantOfSoundInForce (stillPlayed);
    EXPECT_FALSE (cache.workAhead (plenty)); // two slots freed for three notes
    EXPECT_TRUE (cache.isCached (3, 60));
    EXPECT_TRUE (cache.isCached (3, 61));
    EXPECT_FALSE (cache.isCached (3, 62));
    EXPECT_TRUE (cache.isCached (2, 60));
    EXPECT_TRUE (cache.isCached (2, 63));
    EXPECT_FALSE (cache.isCached (2, 61));

    // 60 of the sound in force stops sounding, but is still to be played.
    cache.release (held);
    EXPECT_FALSE (cache.workAhead (plenty));
    EXPECT_FALSE (cache.isCached (3, 62));
    // Now only 63 is: the waiting note takes the room of 60.
    cache.wantOfSoundInForce (std::bitset<128>().set (63));
    EXPECT_TRUE (cache.workAhead (plenty));
    EXPECT_TRUE (cache.isCached (3, 62));
    EXPECT_TRUE (cache.isCached (2, 63));
    EXPECT_EQ (cachedStream (cache, cache.acquire (next, 62), 2, 9000), referenceStream (sound, 60, 62, 9000));
}

// A long note's rendition starts pending: its opening is the resampled sound,
// the earliest loop point bounds where the voice may read it, and completing
// it a little at a time gives the very stream a full build gives. Work ahead
// waits for it, and a short note built meanwhile only sets it back.
TEST (RenditionCache, PendingRenditionOpensWithTheSoundAndCompletesExactly)
{
    const auto sound = voiceLikeSound (2, 6);
    RenditionCache cache;
    cache.prepare (1 << 21, 3072 * 16, 16, 3072 * 16);
    const RenditionCache::Source s { &sound, 60, 1 };
    const int deep = 60 - 24; // 12288 samples: long enough to wait
    const int length = transposedLength (3072, 60, -24);
    ASSERT_GE (length, RenditionCache::deferredFrom);

    const int id = cache.acquire (s, deep);
    ASSERT_GE (id, 0);
    EXPECT_TRUE (cache.isCached (1, deep));
    const auto pending = cache.stream (id);
    ASSERT_TRUE (pending.isPending());
    EXPECT_EQ (pending.earliestLoop, LoopPointSearch::earliestLoopPointFor (length));
    const auto reference = referenceStream (sound, 60, deep, 4 * length);
    std::vector<float> opening ((size_t) pending.earliestLoop);
    for (int c = 0; c < 2; ++c)
    {
        transposeRange (sound.getReadPointer (c), 3072, pending.pendingRatio, 0, opening.data(), pending.earliestLoop);
        EXPECT_TRUE (std::equal (opening.begin(), opening.end(), reference[(size_t) c].begin()));
    }

    // Work ahead waits; a short note built on demand meanwhile sets the
    // pending work back to its start; small budgets then complete it.
    const int planned[] = { 62 };
    cache.planAhead (s, planned, 1);
    EXPECT_FALSE (cache.workAhead (1LL << 40));
    EXPECT_FALSE (cache.isCached (1, 62));
    EXPECT_FALSE (cache.advancePending (20000));
    cache.release (cache.acquire (s, 61));
    int calls = 0;
    while (! cache.advancePending (20000))
        ++calls;
    EXPECT_GT (calls, 2);
    const auto complete = cache.stream (id);
    EXPECT_FALSE (complete.isPending());
    EXPECT_GE (complete.loopLength, pending.earliestLoop);
    EXPECT_EQ (cachedStream (cache, id, 2, 4 * length), reference);
    EXPECT_TRUE (cache.workAhead (1LL << 40));
    EXPECT_TRUE (cache.isCached (1, 62));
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
    cache.prepare (1 << 20, 3072 * 16);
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
