#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Turns a request from outside to end the app (SIGTERM: `kill`, a session
// logging out, a service manager) into the same quit as closing the window,
// run on the message thread, so that the settings and the state are saved.
// The signal handler only raises a flag; a timer on the message thread reads it.
class TerminationRequest : private juce::Timer
{
public:
    explicit TerminationRequest (std::function<void()> onRequest);
    ~TerminationRequest() override;

private:
    void timerCallback() override;

    std::function<void()> onRequest;

    JUCE_DECLARE_NON_COPYABLE (TerminationRequest)
};
