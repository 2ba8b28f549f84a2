#include "synth/ResampleKernels.h"

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define VELISTO_HAS_SSE2 1
#endif

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define VELISTO_HAS_AVX2_TARGET 1
#endif

namespace ResampleKernels
{
int fourWide (const float* in, int sourceLength, float ratio, int start, float* out, int count) noexcept
{
    int k = 0;
#if VELISTO_HAS_SSE2
    (void) sourceLength; // every sample asked for is interior
    const __m128 ratios = _mm_set1_ps (ratio);
    const __m128 ones = _mm_set1_ps (1.0f);
    for (; k + 4 <= count; k += 4)
    {
        const int j = start + k;
        const __m128 x = _mm_mul_ps (_mm_cvtepi32_ps (_mm_setr_epi32 (j, j + 1, j + 2, j + 3)), ratios);
        const __m128i i = _mm_cvttps_epi32 (x);
        const __m128 f = _mm_sub_ps (x, _mm_cvtepi32_ps (i));
        alignas (16) int index[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), i);
        const __m128 a = _mm_setr_ps (in[index[0]], in[index[1]], in[index[2]], in[index[3]]);
        const __m128 b = _mm_setr_ps (in[index[0] + 1], in[index[1] + 1], in[index[2] + 1], in[index[3] + 1]);
        _mm_storeu_ps (out + k, _mm_add_ps (_mm_mul_ps (_mm_sub_ps (ones, f), a), _mm_mul_ps (f, b)));
    }
#else
    (void) in, (void) sourceLength, (void) ratio, (void) start, (void) out, (void) count;
#endif
    return k;
}

#if VELISTO_HAS_AVX2_TARGET
// Only AVX2 itself is enabled here, not FMA: the compiler may then not fuse
// the multiplies and the add below, which would change the results' rounding.
__attribute__ ((target ("avx2"))) static int eightWideAvx2 (const float* in, int sourceLength, float ratio, int start, float* out,
                                                            int count) noexcept
{
    const __m256 ratios = _mm256_set1_ps (ratio);
    const __m256 ones = _mm256_set1_ps (1.0f);
    const __m256i lanes = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    const bool slowOrAtPitch = ratio <= 1.0f;
    int k = 0;
    for (; k + 8 <= count; k += 8)
    {
        const int j = start + k;
        const __m256 x = _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_add_epi32 (_mm256_set1_epi32 (j), lanes)), ratios);
        const __m256i i = _mm256_cvttps_epi32 (x);
        const __m256 f = _mm256_sub_ps (x, _mm256_cvtepi32_ps (i));
        __m256 a, b;
        // x never falls from lane to lane: lane 0 reads the lowest input, lane 7 the highest.
        const int first = _mm256_cvtsi256_si32 (i);
        const int last = _mm256_extract_epi32 (i, 7);
        if (slowOrAtPitch && last - first <= 7 && first + 8 < sourceLength)
        {
            const __m256i within = _mm256_sub_epi32 (i, _mm256_set1_epi32 (first));
            a = _mm256_permutevar8x32_ps (_mm256_loadu_ps (in + first), within);
            b = _mm256_permutevar8x32_ps (_mm256_loadu_ps (in + first + 1), within);
        }
        else
        {
            a = _mm256_i32gather_ps (in, i, 4);
            b = _mm256_i32gather_ps (in + 1, i, 4);
        }
        _mm256_storeu_ps (out + k, _mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (ones, f), a), _mm256_mul_ps (f, b)));
    }
    return k;
}
#endif

int eightWide (const float* in, int sourceLength, float ratio, int start, float* out, int count) noexcept
{
#if VELISTO_HAS_AVX2_TARGET
    if (hasEightWide())
        return eightWideAvx2 (in, sourceLength, ratio, start, out, count);
#endif
    (void) in, (void) sourceLength, (void) ratio, (void) start, (void) out, (void) count;
    return 0;
}

#if VELISTO_HAS_AVX2_TARGET
// Asked once, as the library loads, so that no audio thread pays for the
// first question. (Anything resampling before that gets the four-wide loop,
// with the same results.)
static const bool eightWideAvailable = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();
#endif

bool hasEightWide() noexcept
{
#if VELISTO_HAS_AVX2_TARGET
    return eightWideAvailable;
#else
    return false;
#endif
}
}
