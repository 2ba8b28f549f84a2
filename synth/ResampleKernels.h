#pragma once

// The vector loops behind transposeRange (SoundTransforms.h). Each writes,
// for output samples start ... start + count - 1, exactly what
// resampledSample gives: x = j * ratio, i its integer part, f = x - i,
// (1 - f) in[i] + f in[i + 1], with the same single-precision operations in
// the same order (no fused multiply-adds). They cover only interior samples,
// where i + 1 < sourceLength, and return how many they wrote from the front;
// the caller finishes the rest sample by sample.
namespace ResampleKernels
{
// Four samples at a time with SSE2 (every x86-64 processor has it); reads
// the two neighbours of each sample one by one.
int fourWide (const float* in, int sourceLength, float ratio, int start, float* out, int count) noexcept;

// Eight samples at a time with AVX2, where the processor has it. For a ratio
// up to 1 (a sound played at its pitch or lower) eight neighbouring outputs
// read at most nine neighbouring inputs: one load of them and a lane
// permutation replace sixteen separate reads. Returns 0 without AVX2.
int eightWide (const float* in, int sourceLength, float ratio, int start, float* out, int count) noexcept;

// Whether this processor runs eightWide (asked of the processor once).
bool hasEightWide() noexcept;
}
