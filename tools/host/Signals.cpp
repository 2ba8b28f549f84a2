/*
 * Generates test audio for the host tools. harmonicTone and stressPhrase build sums of harmonics
 * directly. demoPhrase and sungNotes build a timeline of (note, seconds) segments, with −1 marking
 * a rest, which sing renders as a pulse source through three formant resonators before the result
 * is scaled to a peak of 0.5. Each noise source is seeded with a constant, and powers of two come
 * from powerOfTwo, so the same arguments give the same samples.
 */
#include "tools/host/Signals.h"

#include <cmath>

namespace Signals
{
namespace
{
// 2^x. Some compilers turn pow (2, x) into exp2 (x), whose last bit can
// differ: the base is hidden from them, so that every build (the sanitizer
// builds with clang among them) makes the same test signals, sample for sample.
double powerOfTwo (double x)
{
    volatile double two = 2.0;
    return std::pow ((double) two, x);
}
}

double noteFrequency (double note)
{
    // Note 69 is 440 Hz and each step is a semitone, so note 60 gives 440 · 2^(−9/12), about 261.6
    // Hz.
    return 440.0 * powerOfTwo ((note - 69.0) / 12.0);
}

juce::AudioBuffer<float> harmonicTone (double frequency, double seconds, double sampleRate,
                                       int numChannels, float amplitude, double vibratoCents)
{
    const int length = (int) std::lround (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (numChannels, length);
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        // The vibrato bends the pitch by ±vibratoCents at 5 Hz. The phase accumulates the bent
        // frequency, so the waveform stays continuous.
        const double cents = vibratoCents * std::sin (2.0 * juce::MathConstants<double>::pi * 5.0 * t);
        phase += frequency * powerOfTwo (cents / 1200.0) / sampleRate;
        double value = 0.0;
        for (int h = 1; h <= 6; ++h)
            value += std::sin (2.0 * juce::MathConstants<double>::pi * h * phase) / (h * h);
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.setSample (ch, i, (float) (amplitude * 0.7 * value));
    }
    return buffer;
}

void appendSilence (juce::AudioBuffer<float>& buffer, double seconds, double sampleRate)
{
    const int oldLength = buffer.getNumSamples();
    const int extra = (int) std::lround (seconds * sampleRate);
    buffer.setSize (buffer.getNumChannels(), oldLength + extra, true, true);
    buffer.clear (oldLength, extra);
}

namespace
{
// Two-pole resonator, one per formant.
struct Resonator
{
    void set (double centre, double bandwidth, double sampleRate)
    {
        // r sets the pole radius from the bandwidth: 90 Hz at 44100 Hz gives r ≈ 0.9936. The gain
        // 1 − r ≈ 0.0064 scales the input down to offset the resonance.
        const double r = std::exp (-juce::MathConstants<double>::pi * bandwidth / sampleRate);
        a1 = 2.0 * r * std::cos (2.0 * juce::MathConstants<double>::pi * centre / sampleRate);
        a2 = -r * r;
        gain = 1.0 - r;
    }
    double process (double x)
    {
        // The poles at radius r and angle 2π·centre/sampleRate make the filter ring at the formant
        // centre. y1 and y2 hold the last two outputs.
        const double y = gain * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
    double a1 = 0, a2 = 0, gain = 0, y1 = 0, y2 = 0;
};

struct SungNote
{
    double note;
    double seconds;
};

using Timeline = std::vector<std::pair<double, double>>; // (note or -1 for a breath, seconds)

// One singer: a glottal-pulse source through three vowel formants, with
// vibrato, glides between notes and breath noise in the rests.
std::vector<float> sing (const Timeline& timeline, double sampleRate, const double (&formantCentres)[3], juce::int64 noiseSeed)
{
    const double breathSeconds = 1.4;
    const double glideSeconds = 0.08;
    double total = 0.0;
    for (auto& [note, seconds] : timeline) total += seconds;
    const int length = (int) std::lround (total * sampleRate);
    std::vector<float> out ((size_t) length, 0.0f);

    Resonator formants[3];
    const double formantWidths[] = { 90.0, 110.0, 160.0 };
    const double formantGains[] = { 1.0, 0.6, 0.25 };
    for (int f = 0; f < 3; ++f)
        formants[f].set (formantCentres[f], formantWidths[f], sampleRate);

    juce::Random noise (noiseSeed);
    // The timeline must not be empty, since front() is read here; sungNotes returns before calling
    // this when it would be.
    double phase = 0.0, currentNote = timeline.front().first, level = 0.0;
    int sample = 0;
    for (size_t segment = 0; segment < timeline.size(); ++segment)
    {
        const auto [note, seconds] = timeline[segment];
        // Each segment rounds its own length. The sample < length guard stops where the rounded
        // total ends.
        const int segmentLength = (int) std::lround (seconds * sampleRate);
        const double startNote = currentNote;
        for (int i = 0; i < segmentLength && sample < length; ++i, ++sample)
        {
            const double t = i / sampleRate;
            const bool sung = note >= 0.0;
            if (sung)
            {
                const double glide = std::min (1.0, t / glideSeconds);
                // A note glides from the previous sung pitch over 80 ms. After a rest currentNote
                // is −1, so the next note starts directly on its pitch.
                currentNote = startNote >= 0.0 ? startNote + (note - startNote) * glide : note;
            }
            // Vibrato grows in after the onset, as a singer's does.
            const double vibratoDepth = 0.25 * std::min (1.0, t / 0.4);
            const double pitch = currentNote + vibratoDepth * std::sin (2.0 * juce::MathConstants<double>::pi * 5.2 * sample / sampleRate);
            const double targetLevel = sung ? 1.0 : 0.0;
            // One-pole smoothing with a 30 ms time constant makes onsets and rests fade rather
            // than jump. During a rest the oscillator keeps the last pitch while the level falls.
            level += (targetLevel - level) * (1.0 - std::exp (-1.0 / (0.03 * sampleRate)));

            phase += noteFrequency (pitch) / sampleRate;
            phase -= std::floor (phase);
            // A glottal-like pulse: a sharp closing edge once per period.
            const double source = (phase < 0.6 ? std::sin (juce::MathConstants<double>::pi * phase / 0.6) : 0.0) - 0.38;
            const double breath = sung ? 0.0 : 0.02 * (noise.nextFloat() * 2.0f - 1.0f)
                                                    * std::sin (juce::MathConstants<double>::pi * std::min (1.0, t / breathSeconds));
            double voiced = 0.0;
            for (int f = 0; f < 3; ++f)
                voiced += formantGains[f] * formants[f].process (source * level);
            out[(size_t) sample] = (float) (3.0 * voiced + breath);
        }
        if (note < 0.0)
            currentNote = -1.0;
    }
    return out;
}

// A sung level with headroom: peaks at -6 dBFS.
void normaliseToHalf (juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    // A silent buffer is left unchanged. Otherwise one gain on every channel keeps their relative
    // levels.
    if (peak > 0.0f)
        buffer.applyGain (0.5f / peak);
}

constexpr double openAh[] = { 650.0, 1100.0, 2600.0 };
constexpr double closedOh[] = { 450.0, 800.0, 2830.0 };
}

juce::AudioBuffer<float> demoPhrase (double sampleRate, int numChannels)
{
    // Two phrases of a short melody in C major, each followed by a breath.
    const SungNote phrase1[] = { { 60, 1.6 }, { 64, 0.8 }, { 67, 1.2 }, { 65, 0.6 }, { 64, 1.4 } };
    const SungNote phrase2[] = { { 62, 1.2 }, { 65, 0.8 }, { 69, 1.2 }, { 67, 0.8 }, { 60, 2.0 } };
    const double breathSeconds = 1.4;

    Timeline timeline;
    for (auto n : phrase1) timeline.push_back ({ n.note, n.seconds });
    timeline.push_back ({ -1.0, breathSeconds });
    for (auto n : phrase2) timeline.push_back ({ n.note, n.seconds });
    timeline.push_back ({ -1.0, breathSeconds });
    // The timeline totals 5.6 + 1.4 + 6.0 + 1.4 + 6.0 = 20.4 s. In the last rest, only breath
    // noise over its first 1.4 s and the resonators' decay sound.
    timeline.push_back ({ -1.0, 6.0 }); // silence at the end, so the melody is heard to stop

    const auto voice = sing (timeline, sampleRate, openAh, 1234);
    juce::AudioBuffer<float> buffer (numChannels, (int) voice.size());
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.copyFrom (ch, 0, voice.data(), (int) voice.size());
    normaliseToHalf (buffer);
    return buffer;
}

juce::AudioBuffer<float> sungNotes (const std::vector<double>& notes, double noteSeconds, double gapSeconds,
                                    double seconds, double sampleRate, int numChannels, bool trueStereo)
{
    Timeline timeline;
    // The whole note list repeats until the sung time reaches seconds, finishing the list even
    // past it, and the render is cut to length. Empty notes give a silent buffer.
    for (double sung = 0.0; sung < seconds && ! notes.empty();)
        for (double note : notes)
        {
            timeline.push_back ({ note, noteSeconds });
            timeline.push_back ({ -1.0, gapSeconds });
            sung += noteSeconds + gapSeconds;
        }
    const int length = (int) std::lround (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (numChannels, length);
    buffer.clear();
    if (timeline.empty())
        return buffer;

    const auto left = sing (timeline, sampleRate, openAh, 99);
    buffer.copyFrom (0, 0, left.data(), std::min (length, (int) left.size()));
    if (numChannels > 1)
    {
        if (trueStereo)
        {
            // Another vowel, 7 ms later: the channels share the pitch but no sample.
            const auto right = sing (timeline, sampleRate, closedOh, 77);
            // At 44100 Hz the delay is 309 samples, and channel 1 stays silent before it.
            const int delay = (int) std::lround (0.007 * sampleRate);
            buffer.copyFrom (1, delay, right.data(), std::min (length - delay, (int) right.size()));
        }
        else
        {
            buffer.copyFrom (1, 0, buffer, 0, 0, length);
        }
    }
    for (int ch = 2; ch < numChannels; ++ch)
        buffer.copyFrom (ch, 0, buffer, ch % 2, 0, length);
    normaliseToHalf (buffer);
    return buffer;
}

juce::AudioBuffer<float> stressPhrase (double sampleRate, int numChannels)
{
    const double seconds = 16.0;
    const int length = (int) std::lround (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (numChannels, length);
    buffer.clear();
    juce::Random noise (4321);
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        double note = -1.0, level = 0.0;
        if (t < 4.0)
        {
            // Notes of 0.15 to 0.6 s jumping over two octaves.
            const int index = (int) (t / 0.37);
            const double offsets[] = { 0, 12, -7, 19, 2, -12, 7, 24, -5, 14, 0 };
            note = 57.0 + offsets[index % 11];
            level = (std::fmod (t, 0.37) < 0.33) ? 0.4 : 0.0;
        }
        else if (t < 6.0)
        {
            note = 45.0 + 24.0 * (t - 4.0) / 2.0; // a slide over two octaves
            level = 0.3;
        }
        else if (t < 7.0)
        {
            level = 0.0; // a burst of noise follows below
        }
        else if (t < 10.0)
        {
            note = 64.0 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 6.0 * t); // wide vibrato
            level = t < 8.5 ? 0.9 : 0.02; // loud, then just above the gate
        }
        else if (t < 11.0)
        {
            note = 40.0;
            level = 0.5;
        }
        // From 6 to 7 s and after 11 s the note is −1, so the phase holds still. After 11 s the
        // level is 0, leaving only the noise on the later channels.
        const double hz = note > 0.0 ? noteFrequency (note) : 0.0;
        phase += hz / sampleRate;
        phase -= std::floor (phase);
        double value = 0.0;
        for (int h = 1; h <= 8; ++h)
            value += std::sin (2.0 * juce::MathConstants<double>::pi * h * phase) / h;
        value *= level * 0.5;
        if (t >= 6.0 && t < 7.0)
            value = 0.6 * (noise.nextFloat() * 2.0f - 1.0f);
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.setSample (ch, i, (float) (value * (ch == 0 ? 1.0 : 0.8) + (ch == 0 ? 0.0 : 0.002 * (noise.nextFloat() - 0.5f))));
    }
    return buffer;
}
}
