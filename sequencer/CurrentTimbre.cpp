/*
 * Fills both timbre buffers with silence up front; a cut is made into the spare buffer and swapped
 * in only on success, with its note and a new generation.
 */
#include "sequencer/CurrentTimbre.h"

#include <utility>

CurrentTimbre::CurrentTimbre (int numChannels) : current (numChannels, timbreSamples), next (numChannels, timbreSamples)
{
    current.clear();
    next.clear();
}

bool CurrentTimbre::takeFrom (const CaptureRecorder& recorder)
{
    if (! recorder.captureTimbre (next.getArrayOfWritePointers()))
        return false;

    std::swap (current, next);
    rootNote.store (recorder.stableRunNote(), std::memory_order_relaxed);
    ++generationNumber;
    return true;
}
