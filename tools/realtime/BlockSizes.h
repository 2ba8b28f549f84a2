#pragma once

#include <string>
#include <vector>

// Every block size a host may send, and uneven blocks, at every rate, for the
// settings that cost the audio thread most: the worst block against its own
// deadline, whatever its length. Hosts send small blocks for live monitoring
// (32 samples and less) and split their blocks at automation points (runs of
// a few samples), so a cost that comes once per block, or in pieces planned
// per block rather than per sample, shows here and not at 512 samples.
namespace Realtime
{
    // rate=a,b,... block=a,b,... (a size, or unevenN: sizes from 1 to N in a
    // fixed irregular order, prepared at N) setting=a,b,... narrow the run;
    // inputs=FOLDER adds the first settings on every WAV file in the folder
    // (recorded instruments, see scripts/instrument-phrases.sh);
    // runs=N renders each cell N times (a block's time is its fastest);
    // `verbose` lists every block over a quarter of its deadline; csv=FILE
    // writes every cell's figures.
    struct BlockSizeOptions
    {
        std::vector<std::string> rates, blocks, settings;
        std::string inputsFolder;
        int runs = 3;
        bool verbose = false;
        std::string csvPath;
    };

    BlockSizeOptions parseBlockSizeOptions (const std::vector<std::string>& args);
    // Returns the number of cells that miss a goal: a block of 16 samples or
    // more over 25 % of its own deadline, a shorter one over 25 % of a
    // 16-sample deadline, or a mean under 100 x real time (50 x at 192 kHz).
    int runBlockSizes (const BlockSizeOptions& options);
}
