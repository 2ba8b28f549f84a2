#pragma once

#include <map>
#include <string>
#include <vector>

// The headroom matrix: every combination of the settings a musician can make
// that change what the audio thread has to do (tempo, feel, cycle length,
// where the answer lies against the input, voice count, release), on inputs
// of changing sung notes, the same on both channels and true stereo, at
// three sample rates and two small block sizes. Each cell is rendered once
// and reports its worst block (thread CPU time, against the block's deadline)
// and its mean cost (audio time over processing time).
namespace Realtime
{
    // Levels to run, by key (rate, block, tempo, feel, tst, pitch, input,
    // voices, release); a key given on the command line as key=a,b,c replaces
    // the default levels. runs=N renders each cell N times (a block's time is
    // its fastest); confirm=P renders a cell at 64-sample blocks whose worst
    // block is over P % of its deadline once more at the end, and keeps the
    // smaller worst block (default 20). `verbose` lists every block over a
    // quarter of its deadline with its monotonic time, for matching with a
    // profile; csv=FILE writes every cell's figures.
    struct MatrixOptions
    {
        std::map<std::string, std::vector<std::string>> levels;
        int runs = 3;
        double confirmAbove = 0.2;
        bool verbose = false;
        std::string csvPath;
    };

    MatrixOptions parseMatrixOptions (const std::vector<std::string>& args);
    // Returns the number of cells that miss a goal (a block over 25 % of its
    // deadline at 64-sample blocks, or a mean under 200 x real time).
    int runMatrix (const MatrixOptions& options);
}
