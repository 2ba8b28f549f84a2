#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// A play head whose tempo a test sets; an empty tempo means the host reports none.
struct TestPlayHead : juce::AudioPlayHead
{
    explicit TestPlayHead (std::optional<double> tempo) : bpm (tempo) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm.has_value())
            info.setBpm (*bpm);
        return info;
    }

    std::optional<double> bpm;
};
