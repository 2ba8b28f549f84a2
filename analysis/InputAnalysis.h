#pragma once

#include "analysis/PitchDetector.h"

#include <array>
#include <cstddef>
#include <limits>
#include <vector>

// The processor's input analysis: a gated mono copy of the input is collected
// into 1024-sample windows, every full window goes through the pitch tracker, and
// while the step clock runs every window adds a frequency, a MIDI note and a
// confidence to three parallel histories (entry i of each describes the same
// window).
//
// Audio-thread only. Apart from history growth nothing here allocates.
class InputAnalysis
{
public:
    static constexpr int windowSize = PitchWindow::size;
    static constexpr float gateThreshold = 0.01f;

    std::array<float, windowSize> analysisWindow {}; // the window being filled
    int analysisFill = 0;                            // samples in analysisWindow, 0 ... 1024
    PitchTracker pitchTracker;                       // never reset

    std::vector<float> frequencyHistory; // Hz at the real rate, 0 when none
    std::vector<int> noteHistory;        // MIDI note, -1 when none
    std::vector<int> confidenceHistory;  // tracker confidence after the window

    // Asked about every analysed window, pitched or not, whether it counts:
    // the cycle clock, which a pitched window starts and only the clock
    // itself stops. Windows that do not count leave no history entry. None
    // set: no window counts.
    struct WindowGate
    {
        virtual ~WindowGate() = default;
        virtual bool windowHeard (bool pitched) = 0;
    };
    WindowGate* windowGate = nullptr;

    // What each window the last analyse() completed was heard as, in order:
    // every window that counted, also those beyond maxHistoryEntries (the
    // capture of the cycle's input takes them all).
    struct HeardWindow
    {
        int note;
        int confidence;
    };
    const std::vector<HeardWindow>& windowsHeard() const noexcept { return heardThisBlock; }
    // Whether the last analyse() ran the pitch tracker, whether its windows counted or not.
    bool analysedAWindow() const noexcept { return windowAnalysed; }
    // Room for the windows of the longest block, so that analyse() never allocates.
    void reserveBlock (int maximumBlockSize);

    // The histories stop growing at this length (so a cycle of any length never
    // reallocates on the audio thread once reserved); later windows of the same
    // cycle are still heard (windowsHeard) and still count for anyPitchedEntry().
    std::size_t maxHistoryEntries = std::numeric_limits<std::size_t>::max();

    // Whether any window recorded since the last reset had a frequency above 0,
    // including windows past maxHistoryEntries.
    bool anyPitchedEntry() const noexcept { return pitchedEntries > 0; }

    // Reserves room for `windowCount` history entries so that ordinary cycles
    // append without allocating.
    void reserveHistory (std::size_t windowCount);

    // Analyses one block of `numChannels` channels (the caller passes
    // min(plug-in input channels, block channels), already scaled by the input
    // gain). Blocks of any length are handled: every window the block completes
    // is analysed in order, and the leftover samples start the next window.
    void analyse (const float* const* channels, int numChannels, int numSamples, double sampleRate);

    // Start of a cycle: empty window, empty histories; the window's samples stay.
    void resetHistory();

    // Removes the first entry of each history (empty lists stay empty).
    void dropOldestHistoryEntry();

    // Nearest MIDI note of `frequency` (single precision, halves away from
    // zero), or -1 for no pitch (frequency <= 0 or not finite).
    static int noteForFrequency (float frequency);

    // The highest note the analysis can report at the given sample rate.
    static int highestNote (double sampleRate);

private:
    void mixToMono (const float* const* channels, int numChannels, int start, int count);
    double sumOfSquares (const float* const* channels, int numChannels, int numSamples);
    void appendToWindow (const float* mono, int count, double sampleRate);
    void analyseFullWindow (double sampleRate);

    std::size_t pitchedEntries = 0; // recorded windows with a frequency above 0
    std::vector<HeardWindow> heardThisBlock;
    bool windowAnalysed = false;
    std::array<float, windowSize> monoScratch {};
    // The window as the tracker takes it in, a block at a time, so that the
    // block that completes it does only what needs all of it.
    PitchWindow trackedWindow;
};
