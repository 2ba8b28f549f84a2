#pragma once

#include <array>
#include <cstddef>

// The melody the step playback walks through: six rows of step cells, one row
// per voice slot. Rows are numbered 1 ... 6 like the MIDI channels they play on
// (row k sounds on channel k); only rows 1 ... Voices (at most 5) are played.
//
// A cell is a MIDI note (24 ... 127) or one of the codes below. All rows share
// one length of at most 64 cells. The storage is a fixed array so that a grid
// can be built, returned and moved on the audio thread without touching the heap.
struct MelodyGrid
{
    static constexpr int Stop = -1;   // end the slot's sounding note (with release)
    static constexpr int Hold = -2;   // nothing happens; a sounding note goes on
    static constexpr int Stroke = -3; // rhythm position still waiting for a note; plays as Hold

    static constexpr int rowCount = 6;
    static constexpr int maxSteps = 64;

    // Six rows of 64 Stop cells: what is held before anything was generated and
    // whenever the melody stops. Long enough for any delay cycle.
    static MelodyGrid silent() { return filled (maxSteps, Stop); }

    // Six rows of `length` (clamped to 0 ... 64) cells, all `value`.
    static MelodyGrid filled (int length, int value)
    {
        MelodyGrid grid;
        grid.length = length < 0 ? 0 : (length > maxSteps ? maxSteps : length);
        for (auto& row : grid.cells)
            row.fill (value);
        return grid;
    }

    int rowLength() const { return length; }

    // Cell `step` (0-based) of row `row` (1 ... 6). A step beyond the row - which
    // happens when a restarted cycle has more steps than the grid was generated
    // with - or a row outside 1 ... 6 reads as Hold, so nothing is ever read past
    // the stored cells and the slot simply keeps sounding.
    int cell (int row, int step) const
    {
        if (row < 1 || row > rowCount || step < 0 || step >= length)
            return Hold;
        return cells[static_cast<std::size_t> (row - 1)][static_cast<std::size_t> (step)];
    }

    // Writes a cell; writes outside the row set or its length are ignored.
    void setCell (int row, int step, int value)
    {
        if (row < 1 || row > rowCount || step < 0 || step >= length)
            return;
        cells[static_cast<std::size_t> (row - 1)][static_cast<std::size_t> (step)] = value;
    }

private:
    std::array<std::array<int, maxSteps>, rowCount> cells {};
    int length = 0;
};
