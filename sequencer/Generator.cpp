#include "sequencer/Generator.h"

#include "sequencer/Tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Every pool note is clamped into this range; a walk that runs past either end repeats the bound,
// and the repeats are then dropped as adjacent duplicates.
constexpr int lowestNote = 24;
constexpr int highestNote = 127;
// Keeps 2 x TimeSignatureTop within the grid's step count.
constexpr int maxTimeSignatureTop = MelodyGrid::maxSteps / 2;
// With a capacity of 48 this is 4 octaves, so the longest walk, 12 x 4 candidates, fits the pool.
constexpr int maxRangeOctaves = PitchPool::capacity / 12;

// Integer value of a raw parameter: truncated toward zero. Non-finite or
// absurd values are pinned so the conversion is always defined.
int readInt (const ParameterSource& params, GeneratorParam id)
{
    const float raw = params.get (id);
    if (! std::isfinite (raw))
        return 0;
    // Clamping first keeps the float-to-int cast defined; the cast truncates, so 3.9 gives 3 and
    // -2.7 gives -2.
    return static_cast<int> (std::clamp (raw, -1.0e6f, 1.0e6f));
}

int pitchClass (int note)
{
    // C++ % keeps the dividend's sign, hence the added 12: -1 gives -1, then 11, then 11; 14 gives
    // 2, then 14, then 2.
    return ((note % 12) + 12) % 12;
}

void appendToPool (PitchPool& pool, int note)
{
    const int clamped = std::clamp (note, lowestNote, highestNote);
    if (pool.size > 0 && pool.notes[static_cast<std::size_t> (pool.size - 1)] == clamped)
        return;
    // Once the pool is full, further notes are ignored.
    if (pool.size < PitchPool::capacity)
        pool.notes[static_cast<std::size_t> (pool.size++)] = clamped;
}

const RudimentPattern& choosePattern (const ParameterSource& params, RandomSource& random)
{
    // Values below 1 use the first pattern; only randomRudiment draws, once per voice, and the
    // clamp guards a source that answers out of range.
    const int rudiment = std::clamp (readInt (params, GeneratorParam::Rudiment), 1, randomRudiment);
    int index = rudiment - 1;
    if (rudiment == randomRudiment)
        index = std::clamp (random.nextInt (rudimentCount), 0, rudimentCount - 1);
    return rudimentPatterns[static_cast<std::size_t> (index)];
}

// Pattern laid cyclically over the steps, every stroke given a pool note.
void fillVoice (std::array<int, MelodyGrid::maxSteps>& row, int steps, const RudimentPattern& pattern, const PitchPool& pool,
                const ParameterSource& params, RandomSource& random)
{
    int strokeCount = 0;
    for (int k = 0; k < steps; ++k)
    {
        // The pattern repeats: with length 3 over 8 steps the cells used are 0, 1, 2, 0, 1, 2, 0,
        // 1; cells that are not strokes are copied unchanged.
        int cell = pattern.cells[static_cast<std::size_t> (k % pattern.length)];
        if (cell == MelodyGrid::Stroke && pool.size > 0)
        {
            // One float is drawn for every stroke whatever Chaos is.
            const float x = random.nextFloat();
            const float chaos = params.get (GeneratorParam::Chaos);
            int index = strokeCount % pool.size;
            // Since x is in [0, 1), Chaos 0 always keeps pool order and Chaos 1 always draws; a
            // NaN Chaos also draws. strokeCount advances either way.
            if (! (x < 1.0f - chaos))
                index = std::clamp (random.nextInt (pool.size), 0, pool.size - 1);
            cell = pool.notes[static_cast<std::size_t> (index)];
            ++strokeCount;
        }
        row[static_cast<std::size_t> (k)] = cell;
    }
}
}

float SettingsParameterSource::get (GeneratorParam id) const
{
    switch (id)
    {
        case GeneratorParam::TimeSignatureTop: return static_cast<float> (settings.timeSignatureTop);
        case GeneratorParam::Root: return static_cast<float> (settings.root);
        case GeneratorParam::Octave: return static_cast<float> (settings.octave);
        case GeneratorParam::Range: return static_cast<float> (settings.range);
        case GeneratorParam::Scale: return static_cast<float> (settings.scale);
        case GeneratorParam::Voices: return static_cast<float> (settings.voices);
        case GeneratorParam::Rudiment: return static_cast<float> (settings.rudiment);
        case GeneratorParam::Chaos: return settings.chaos;
        case GeneratorParam::Offset: return static_cast<float> (settings.offset);
    }
    return 0.0f;
}

bool isScaleMember (int note, int root, int scale)
{
    const auto& row = scaleIntervals[static_cast<std::size_t> (std::clamp (scale, 1, scaleCount) - 1)];
    const int rootClass = pitchClass (root);
    const int noteClass = pitchClass (note);
    for (int i = 0; i < row.count; ++i)
        if ((row.intervals[static_cast<std::size_t> (i)] + rootClass) % 12 == noteClass)
            return true;
    return false;
}

PitchPool buildPitchPool (const ParameterSource& params)
{
    const int root = readInt (params, GeneratorParam::Root);
    const int octave = readInt (params, GeneratorParam::Octave);
    // Root 0 and Octave 5 give 60.
    const int base = root + 12 * octave;
    const int range = std::clamp (readInt (params, GeneratorParam::Range), -maxRangeOctaves, maxRangeOctaves);

    PitchPool pool;
    // The pool is then the base note alone, clamped.
    if (range == 0)
    {
        appendToPool (pool, base);
        return pool;
    }

    const int direction = range > 0 ? 1 : -1;
    const int candidates = 12 * std::abs (range);
    for (int i = 0; i < candidates; ++i)
    {
        // Base 60 with Range -1 walks 60, 59, ... 49.
        const int note = base + direction * i;
        if (isScaleMember (note, readInt (params, GeneratorParam::Root), readInt (params, GeneratorParam::Scale)))
            appendToPool (pool, note);
    }
    return pool;
}

MelodyGrid generateMelody (const ParameterSource& params, RandomSource& random)
{
    const int top = std::clamp (readInt (params, GeneratorParam::TimeSignatureTop), 1, maxTimeSignatureTop);
    const int steps = 2 * top;
    // Rows past Voices, and any the loop never reaches, stay Hold.
    MelodyGrid grid = MelodyGrid::filled (steps, MelodyGrid::Hold);

    const PitchPool pool = buildPitchPool (params);

    std::array<int, MelodyGrid::maxSteps> row {};
    // Voices is read again on each pass; voice v fills grid row v + 1.
    for (int voice = 0; voice < readInt (params, GeneratorParam::Voices) && voice < MelodyGrid::rowCount; ++voice)
    {
        const RudimentPattern& pattern = choosePattern (params, random);
        fillVoice (row, steps, pattern, pool, params, random);

        // Voice i enters Offset x i steps after the first: rotate right.
        const int64_t offset = readInt (params, GeneratorParam::Offset);
        // Offset 3, voice 2, 8 steps: shift 6, so row cell k lands at step (k + 6) % 8; a negative
        // remainder such as -1 becomes 7.
        const int shift = static_cast<int> (((offset * voice) % steps + steps) % steps);
        for (int k = 0; k < steps; ++k)
            grid.setCell (voice + 1, (k + shift) % steps, row[static_cast<std::size_t> (k)]);
    }
    return grid;
}

MelodyGrid generateMelody (const GeneratorSettings& settings, RandomSource& random)
{
    return generateMelody (SettingsParameterSource (settings), random);
}
