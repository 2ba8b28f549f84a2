#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace envelopedetail
{
// Takes the recurrence `value = value - rate` (falling) or `value = value + rate`
// (rising) in single precision for up to n steps, writing each result to out,
// for as long as it can do so without the sequential dependency: while every
// exact sum stays inside value's binade [2^e, 2^(e+1)), where floats are spaced
// by one ulp u, each sum rounds to value -/+ d with one and the same d (the
// rate rounded to a multiple of u), so step k gives value -/+ k*d, and that
// product and difference are exact in single precision. It stops before a
// result that would reach `limit` (at or below it falling, at or above it
// rising), before leaving the binade, and where the rate's rounding is a tie
// (ties round to even, so d would alternate). Returns the number of steps
// taken, 0 when none can be; the caller takes the next step the plain way.
// The plan of such a run: how many steps (up to n) it may take, and the
// rounded step d. steadyRun() takes them.
inline int steadyRunLength (float value, float rate, bool falling, float limit, int n, float& step) noexcept
{
    constexpr float smallestNormal = std::numeric_limits<float>::min();
    step = 0.0f;
    if (n <= 0 || ! (value >= smallestNormal) || ! (rate >= smallestNormal) || ! std::isfinite (value) || ! std::isfinite (rate))
        return 0;

    // The binade [low, 2 low) of value and its ulp, read off the float's
    // exponent field (no library call: this runs for every ramp segment).
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof bits);
    const std::uint32_t lowBits = bits & 0x7f800000u;
    float lowFloat = 0.0f;
    std::memcpy (&lowFloat, &lowBits, sizeof lowFloat);
    const double low = lowFloat;
    const double high = 2.0 * low;
    const double ulp = low * 0x1p-23;

    // All of the following is exact in double precision: the rate over a power
    // of two, whole multiples of the ulp below 2^(e+1), and sums of those with
    // the rate when they land near the binade. A rate of 2^23 ulps or more
    // leaves the binade in one step.
    const double units = (double) rate / ulp;
    if (! (units < 0x1p23))
        return 0;
    const double whole = (double) (std::int64_t) units;
    const double fraction = units - whole;
    if (fraction == 0.5)
        return 0;
    const double d = (fraction < 0.5 ? whole : whole + 1.0) * ulp;
    const double v = value;
    const double r = rate;

    // Step k (1-based) starts from v -/+ (k-1)*d; it rounds as assumed while
    // its exact result stays in the binade, and it may be taken while its
    // result stays short of the limit.
    const auto fits = [&] (double k)
    {
        if (falling)
        {
            const double from = v - (k - 1.0) * d;
            return from - r >= low && from - d > (double) limit;
        }
        const double from = v + (k - 1.0) * d;
        return from + r < high && from + d < (double) limit;
    };

    int steps = 0;
    if (d == 0.0)
    {
        steps = fits (1.0) ? n : 0;
    }
    else
    {
        const double room = falling ? (v - low) - r : (high - v) - r;
        // room / d stays below 2^24: d is at least one ulp.
        double estimate = room < 0.0 ? 0.0 : (double) (std::int64_t) (room / d) + 1.0;
        // The limit ends the run too, often long before the binade does (a
        // decay to a sustain level just under 1 stays in one binade): step k
        // needs v -/+ k*d short of it. Without this bound the count below would
        // walk down one step at a time from the binade's end to the limit.
        const double toLimit = falling ? v - (double) limit : (double) limit - v;
        if (toLimit <= 0.0)
            estimate = 0.0;
        else if (const double q = toLimit / d; q < estimate)
            estimate = (double) (std::int64_t) q + 1.0;
        steps = (int) std::min ((double) n, estimate);
        while (steps > 0 && ! fits ((double) steps))
            --steps;
        while (steps < n && fits ((double) steps + 1.0))
            ++steps;
    }

    step = (float) d;
    return steps;
}

// Steps taken + 1 ... taken + count of a run from `start` by `step`: each
// exact, as the plan above guarantees.
inline void steadyRunValues (float start, float step, bool falling, int taken, float* out, int count) noexcept
{
    if (falling)
        for (int k = 0; k < count; ++k)
            out[k] = start - (float) (taken + k + 1) * step;
    else
        for (int k = 0; k < count; ++k)
            out[k] = start + (float) (taken + k + 1) * step;
}

inline int steadyRun (float& value, float rate, bool falling, float limit, float* out, int n) noexcept
{
    float step = 0.0f;
    const int steps = steadyRunLength (value, rate, falling, limit, n, step);
    steadyRunValues (value, step, falling, 0, out, steps);
    if (steps > 0)
        value = out[steps - 1];
    return steps;
}
} // namespace envelopedetail

// The voice's attack-decay-sustain-release envelope. It computes exactly what
// juce::ADSR computes, value for value and state for state, but can also
// write a run of values at once: a run within one stage is a plain loop
// (a held sustain is a fill), where taking the values one call at a time goes
// through the stage switch for every sample.
class Envelope
{
public:
    using Parameters = juce::ADSR::Parameters;

    Envelope() { recalculateRates(); }

    void setSampleRate (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        ratesFresh = false;
    }

    void setParameters (const Parameters& newParameters) noexcept
    {
        // The same settings again, with the rates worked out from them and
        // untouched since, would work out the same rates and move no stage on
        // (a ramp leaves its stage as soon as it reaches its limit).
        if (ratesFresh && newParameters.attack == parameters.attack && newParameters.decay == parameters.decay
            && newParameters.sustain == parameters.sustain && newParameters.release == parameters.release)
            return;
        parameters = newParameters;
        recalculateRates();
    }

    bool isActive() const noexcept { return state != State::idle; }
    bool isReleasing() const noexcept { return state == State::release; }

    void reset() noexcept
    {
        value = 0.0f;
        state = State::idle;
        run.valid = false;
    }

    void noteOn() noexcept
    {
        run.valid = false;
        if (attackRate > 0.0f)
        {
            state = State::attack;
        }
        else if (decayRate > 0.0f)
        {
            value = 1.0f;
            state = State::decay;
        }
        else
        {
            value = parameters.sustain;
            state = State::sustain;
        }
    }

    void noteOff() noexcept
    {
        if (state == State::idle)
            return;
        run.valid = false;
        if (parameters.release > 0.0f)
        {
            releaseRate = (float) (value / (parameters.release * sampleRate));
            ratesFresh = false;
            state = State::release;
        }
        else
        {
            reset();
        }
    }

    float getNextSample() noexcept
    {
        float out = 0.0f;
        fill (&out, 1);
        return out;
    }

    // While the envelope holds its sustain level, any number of next values
    // are that level: gives it and returns true (taking values then changes
    // nothing). Otherwise returns false.
    bool takeHeldLevel (float& level) noexcept
    {
        if (state != State::sustain)
            return false;
        value = parameters.sustain;
        level = value;
        return true;
    }

    // The next n values, as n calls of getNextSample would return them.
    void fill (float* out, int n) noexcept
    {
        int i = 0;
        while (i < n)
        {
            switch (state)
            {
                case State::idle: std::fill (out + i, out + n, 0.0f); return;

                case State::sustain:
                    value = parameters.sustain;
                    std::fill (out + i, out + n, value);
                    return;

                case State::attack: ramp (attackRate, false, 1.0f, out, i, n); break;

                case State::decay: ramp (decayRate, true, parameters.sustain, out, i, n); break;

                case State::release: ramp (releaseRate, true, 0.0f, out, i, n); break;
            }
        }
    }

private:
    enum class State
    {
        idle,
        attack,
        decay,
        sustain,
        release
    };

    // Values out[i] ... out[n-1] of a ramp by `rate` towards `limit` (down
    // when falling), until the stage ends at the limit: as many steps as it
    // can in closed form, then one the plain way (which may end the stage),
    // and so on. The stage's end leaves the limit as its value (at the end of
    // the release, reset() makes that 0 too). A closed-form run is planned
    // once and taken over as many calls as it lasts.
    void ramp (float rate, bool falling, float limit, float* out, int& i, int n) noexcept
    {
        while (i < n)
        {
            if (! (run.valid && run.rate == rate && run.falling == falling && run.limit == limit))
            {
                run.start = value;
                run.length = envelopedetail::steadyRunLength (value, rate, falling, limit, 1 << 30, run.step);
                run.taken = 0;
                run.rate = rate;
                run.falling = falling;
                run.limit = limit;
                run.valid = true;
            }
            const int steps = std::min (n - i, run.length - run.taken);
            if (steps > 0)
            {
                envelopedetail::steadyRunValues (run.start, run.step, falling, run.taken, out + i, steps);
                run.taken += steps;
                value = out[i + steps - 1];
                i += steps;
            }
            if (i == n)
                return;
            run.valid = false;
            value = falling ? value - rate : value + rate;
            if (falling ? value <= limit : value >= limit)
            {
                value = limit;
                goToNextState();
                out[i++] = value;
                return;
            }
            out[i++] = value;
        }
    }

    void recalculateRates() noexcept
    {
        ratesFresh = true;
        run.valid = false;
        auto rate = [] (float distance, float seconds, double sr)
        { return seconds > 0.0f ? (float) (distance / (seconds * sr)) : -1.0f; };
        attackRate = rate (1.0f, parameters.attack, sampleRate);
        decayRate = rate (1.0f - parameters.sustain, parameters.decay, sampleRate);
        releaseRate = rate (parameters.sustain, parameters.release, sampleRate);

        if ((state == State::attack && attackRate <= 0.0f)
            || (state == State::decay && (decayRate <= 0.0f || value <= parameters.sustain))
            || (state == State::release && releaseRate <= 0.0f))
            goToNextState();
    }

    void goToNextState() noexcept
    {
        run.valid = false;
        if (state == State::attack)
            state = decayRate > 0.0f ? State::decay : State::sustain;
        else if (state == State::decay)
            state = State::sustain;
        else if (state == State::release)
            reset();
    }

    // A closed-form run being taken: from `start` by `step`, `taken` of its
    // `length` steps done, for this rate, direction and limit.
    struct Run
    {
        float start = 0.0f, step = 0.0f, rate = 0.0f, limit = 0.0f;
        int length = 0, taken = 0;
        bool falling = false, valid = false;
    } run;
    bool ratesFresh = false; // the rates are what the parameters give, untouched since

    State state = State::idle;
    Parameters parameters;
    double sampleRate = 44100.0;
    float value = 0.0f, attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;
};
