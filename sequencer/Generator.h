#pragma once

#include "sequencer/MelodyGrid.h"

#include <array>

// Counter-melody generator: turns the pitch settings into an ordered pitch pool,
// lays a drum rudiment over each voice's steps, puts a pool note on every stroke
// (in pool order, or with probability Chaos a random pool note) and shifts each
// voice Offset steps later than the one before.
//
// Settings are read through a ParameterSource at the moment each is needed (the
// processor passes live parameter values, so a change during a generation can
// take effect between two voices or two strokes). Values are the raw floats of
// the parameters; integer settings are truncated toward zero here.
// Nothing here allocates.

enum class GeneratorParam
{
    TimeSignatureTop, // 1 ... 32: a cycle has twice as many steps
    Root,             // choice index 0 ... 11, semitones above C
    Octave,           // 2 ... 8
    Range,            // -4 ... 4 octaves; the sign is the walking direction
    Scale,            // 1 ... 16
    Voices,           // 1 ... 5
    Rudiment,         // 1 ... 18, or 19 for a random rudiment per voice
    Chaos,            // 0 ... 1
    Offset            // 0 ... 31 steps between successive voices
};

struct ParameterSource
{
    virtual ~ParameterSource() = default;
    virtual float get (GeneratorParam id) const = 0;
};

// Random draws of the generator. nextInt (bound) is uniform in 0 ... bound - 1,
// nextFloat uniform in [0, 1).
struct RandomSource
{
    virtual ~RandomSource() = default;
    virtual int nextInt (int bound) = 0;
    virtual float nextFloat() = 0;
};

// A fixed set of settings, mainly for tests and offline use.
struct GeneratorSettings
{
    int timeSignatureTop = 4;
    int root = 0;
    int octave = 5;
    int range = 2;
    int scale = 1;
    int voices = 2;
    int rudiment = 1;
    int offset = 1;
    float chaos = 0.75f;
};

class SettingsParameterSource : public ParameterSource
{
public:
    explicit SettingsParameterSource (const GeneratorSettings& s) : settings (s) { }
    float get (GeneratorParam id) const override;

private:
    GeneratorSettings settings;
};

// Pool of candidate notes in the order they were found. At most 4 octaves of
// 12 candidates are walked, hence 48 entries.
struct PitchPool
{
    static constexpr int capacity = 48;
    std::array<int, capacity> notes {};
    int size = 0;
};

// Whether `note` (any integer, negative ones included) lies in scale `scale`
// (1 ... 16) built on root index `root`.
bool isScaleMember (int note, int root, int scale);

// Base note Root + 12 x Octave, then 12 x |Range| candidates walked up (Range > 0)
// or down (Range < 0) from it, keeping members of the scale, clamped to
// 24 ... 127, adjacent duplicates dropped. Range 0 gives the base note alone.
// Root and Scale are read again for every candidate.
PitchPool buildPitchPool (const ParameterSource& params);

// A new grid of 2 x TimeSignatureTop steps: rows 1 ... Voices hold notes and
// Stop cells, the other rows Hold. Random draws, in order: per voice the
// rudiment draw (Rudiment 19 only), then per stroke one float draw, followed by
// one integer draw when the stroke takes the random branch.
MelodyGrid generateMelody (const ParameterSource& params, RandomSource& random);
MelodyGrid generateMelody (const GeneratorSettings& settings, RandomSource& random);
