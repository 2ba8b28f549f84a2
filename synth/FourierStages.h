#pragma once

// The stages of the screen's complex transforms, on split real and imaginary
// arrays. The twiddle table holds e^(-i pi j / h) at [h + j] for j < h, for
// every power of two h.
//
// Splitting stages are those of a decimation-in-frequency transform (natural
// order in, bit-reversed out), over pairs h, h/2, ..., 1 apart; merging
// stages those of a decimation-in-time transform (bit-reversed in, natural
// order out), over pairs 1, 2, ..., h apart. Two successive stages can be run
// as one pass over the data, which does the very same arithmetic as running
// them one after the other but reads and writes each point once instead of
// twice.
namespace FourierStages
{
struct Arrays
{
    double* re;
    double* im;
    const double* twiddleRe;
    const double* twiddleIm;
};

// One stage over pairs `halfSpan` apart: butterflies [from, to) of the
// size / 2 of the whole transform, butterfly b pairing
// u = (b / halfSpan) * 2 halfSpan + b % halfSpan with u + halfSpan.
void split (const Arrays& a, int halfSpan, int from, int to) noexcept;
void merge (const Arrays& a, int halfSpan, int from, int to) noexcept;

// The two stages over pairs halfSpan and halfSpan / 2 apart (splitting:
// halfSpan first; merging: halfSpan / 2 first) as one pass: quads
// [from, to) of the size / 4 of the whole transform, quad b working on
// u = (b / q) * 4 q + b % q and u + q, u + 2 q, u + 3 q, with q = halfSpan / 2.
void splitTwo (const Arrays& a, int halfSpan, int from, int to) noexcept;
void mergeTwo (const Arrays& a, int halfSpan, int from, int to) noexcept;

// Every stage over pairs less than blockSize apart (a power of two), on each
// block of blockSize points, a pass at a time: a block's stages take
// passesPerBlock passes (two stages each, and one alone if their number is
// odd, the widest last when splitting, the narrowest first when merging),
// and item block * passesPerBlock + pass of [from, to) is one of them.
int passesPerBlock (int blockSize) noexcept;
void splitBlockPasses (const Arrays& a, int blockSize, int from, int to) noexcept;
void mergeBlockPasses (const Arrays& a, int blockSize, int from, int to) noexcept;
}
