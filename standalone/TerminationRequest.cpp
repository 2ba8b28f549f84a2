#include "standalone/TerminationRequest.h"

#include <csignal>

namespace
{
// All a signal handler may touch.
volatile std::sig_atomic_t terminationRequested = 0;

extern "C" void noteTerminationRequest (int)
{
    terminationRequested = 1;
}
}

TerminationRequest::TerminationRequest (std::function<void()> onRequestToUse) : onRequest (std::move (onRequestToUse))
{
    std::signal (SIGTERM, noteTerminationRequest);
    // A tenth of a second is quick enough for a quit and costs nothing.
    startTimer (100);
}

TerminationRequest::~TerminationRequest()
{
    stopTimer();
    std::signal (SIGTERM, SIG_DFL);
}

void TerminationRequest::timerCallback()
{
    if (terminationRequested == 0)
        return;

    terminationRequested = 0;
    if (onRequest)
        onRequest();
}
