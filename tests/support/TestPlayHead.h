#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// A play head whose tempo a test sets; an empty tempo means the host reports
// none. A test that sets quarterNote has a playing transport at that position.
struct TestPlayHead : juce::AudioPlayHead
{
    explicit TestPlayHead (std::optional<double> tempo) : bpm (tempo) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm.has_value())
            info.setBpm (*bpm);
        if (quarterNote.has_value())
        {
            info.setPpqPosition (*quarterNote);
            info.setIsPlaying (true);
        }
        return info;
    }

    std::optional<double> bpm;
    std::optional<double> quarterNote;
};
