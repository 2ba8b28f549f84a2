#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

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

    void setSampleRate (double newSampleRate) noexcept { sampleRate = newSampleRate; }

    void setParameters (const Parameters& newParameters) noexcept
    {
        parameters = newParameters;
        recalculateRates();
    }

    bool isActive() const noexcept { return state != State::idle; }

    void reset() noexcept
    {
        value = 0.0f;
        state = State::idle;
    }

    void noteOn() noexcept
    {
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
        if (parameters.release > 0.0f)
        {
            releaseRate = (float) (value / (parameters.release * sampleRate));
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

    // The next n values, as n calls of getNextSample would return them.
    void fill (float* out, int n) noexcept
    {
        int i = 0;
        while (i < n)
        {
            switch (state)
            {
                case State::idle:
                    std::fill (out + i, out + n, 0.0f);
                    return;

                case State::sustain:
                    value = parameters.sustain;
                    std::fill (out + i, out + n, value);
                    return;

                case State::attack:
                    for (; i < n; ++i)
                    {
                        value += attackRate;
                        if (value >= 1.0f)
                        {
                            value = 1.0f;
                            goToNextState();
                            out[i++] = value;
                            break;
                        }
                        out[i] = value;
                    }
                    break;

                case State::decay:
                    for (; i < n; ++i)
                    {
                        value -= decayRate;
                        if (value <= parameters.sustain)
                        {
                            value = parameters.sustain;
                            goToNextState();
                            out[i++] = value;
                            break;
                        }
                        out[i] = value;
                    }
                    break;

                case State::release:
                    for (; i < n; ++i)
                    {
                        value -= releaseRate;
                        if (value <= 0.0f)
                        {
                            goToNextState();
                            out[i++] = value;
                            break;
                        }
                        out[i] = value;
                    }
                    break;
            }
        }
    }

private:
    enum class State { idle, attack, decay, sustain, release };

    void recalculateRates() noexcept
    {
        auto rate = [] (float distance, float seconds, double sr) {
            return seconds > 0.0f ? (float) (distance / (seconds * sr)) : -1.0f;
        };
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
        if (state == State::attack)
            state = decayRate > 0.0f ? State::decay : State::sustain;
        else if (state == State::decay)
            state = State::sustain;
        else if (state == State::release)
            reset();
    }

    State state = State::idle;
    Parameters parameters;
    double sampleRate = 44100.0;
    float value = 0.0f, attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;
};
