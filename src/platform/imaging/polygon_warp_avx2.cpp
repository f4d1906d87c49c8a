// The polygon warp's span kernels compiled for AVX2, for x86-64 only; chosen at run time only
// on processors that have it.
// Positions: the band's rows side by side in the lanes (rows 0-3 and 4-7 in two vectors), so
// each row's sums still step pixel by pixel in order while four divisions go at once; the
// same IEEE operations as the plain form (no fused multiply-add), so the same doubles. Four
// pixels of four rows are turned from lanes-by-row into rows of the output with a 4 x 4
// transpose.
// Samples: eight pixels at a time: each row's two horizontal neighbours gathered as one 64-bit
// word, weighted in 16-bit pairs (both factors below 2^12, sums below 2^19), the two rows
// then weighted with 32-bit lane multiplies. By distributivity the sum equals the plain form's
// sum of tap x (product of weights), so the bytes are the same; a neighbour weighted 0 adds 0
// whatever it holds. The source lines a tap will read are prefetched kAhead pixels on.
#include <immintrin.h>

#include "platform/imaging/polygon_warp_spans.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace cvx::platform::imaging::detail::avx2 {
namespace {

// Each pixel's tap and its right neighbour as one 64-bit word, for four 64-bit offsets. A
// word would end past the readable `end` only at the source's last pixel, whose right
// fraction is then zero: that lane reads the word ending at the pixel and shifts the pixel
// down (its neighbour, weighted 0, reads 0).
[[gnu::always_inline]] inline __m256i gatherPairs(const uint8_t* base, __m256i offs,
                                                  __m256i lastStart) noexcept {
    const __m256i over = _mm256_cmpgt_epi64(offs, lastStart);
    const __m256i from = _mm256_sub_epi64(offs, _mm256_and_si256(over, _mm256_set1_epi64x(4)));
    const __m256i pairs = _mm256_i64gather_epi64(reinterpret_cast<const long long*>(base), from, 1);
    return _mm256_blendv_epi8(pairs, _mm256_srli_epi64(pairs, 32), over);
}

// Left taps and right neighbours of eight pixels, 0-3 in the low lane and 4-7 in the high, from
// the offsets of pixels 0-3 and 4-7.
[[gnu::always_inline]] inline void gather8Pairs(const uint8_t* base, __m256i o0, __m256i o1,
                                                __m256i lastStart, __m256i& left,
                                                __m256i& right) noexcept {
    // Pixels 0, 1, 4, 5 and 2, 3, 6, 7, so that the two words of each lane interleave into
    // the pixels in order.
    const __m256i g0 = gatherPairs(base, _mm256_permute2x128_si256(o0, o1, 0x20), lastStart);
    const __m256i g1 = gatherPairs(base, _mm256_permute2x128_si256(o0, o1, 0x31), lastStart);
    left = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(g0), _mm256_castsi256_ps(g1), 0x88));
    right = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(g0), _mm256_castsi256_ps(g1), 0xDD));
}

// The four channels of left x wl + right x wr (wl, wr the low and high halves of `pairs`) in
// 32-bit lanes, for pixels {0, 4}, {1, 5}, {2, 6}, {3, 7} (lane 0, lane 1), as the byte
// unpacks lay them out.
struct Rows {
    __m256i v[4];
};

[[gnu::always_inline]] inline Rows horizontal(__m256i left, __m256i right, __m256i pairs) noexcept {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_unpacklo_epi8(left, right); // pixels 0, 1 | 4, 5
    const __m256i hi = _mm256_unpackhi_epi8(left, right); // pixels 2, 3 | 6, 7
    Rows r;
    r.v[0] = _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), _mm256_shuffle_epi32(pairs, 0x00));
    r.v[1] = _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), _mm256_shuffle_epi32(pairs, 0x55));
    r.v[2] = _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), _mm256_shuffle_epi32(pairs, 0xAA));
    r.v[3] = _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), _mm256_shuffle_epi32(pairs, 0xFF));
    return r;
}

// (top x wt + bottom x wb + 2^21) >> 22 for the pixels whose weights `Spread` picks.
template <int Spread>
[[gnu::always_inline]] inline __m256i vertical(__m256i top, __m256i bottom, __m256i wTop,
                                               __m256i wBottom, __m256i round) noexcept {
    const __m256i s =
        _mm256_add_epi32(_mm256_mullo_epi32(top, _mm256_shuffle_epi32(wTop, Spread)),
                         _mm256_mullo_epi32(bottom, _mm256_shuffle_epi32(wBottom, Spread)));
    return _mm256_srli_epi32(_mm256_add_epi32(s, round), 22);
}

// Lanes i of a, b, c, d (one column each, rows in the lanes) become vector i (one row, the
// four columns in order).
[[gnu::always_inline]] inline void transpose4(__m128i& a, __m128i& b, __m128i& c,
                                              __m128i& d) noexcept {
    const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
    const __m128i cd0 = _mm_unpacklo_epi32(c, d), cd1 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(ab0, cd0), b = _mm_unpackhi_epi64(ab0, cd0);
    c = _mm_unpacklo_epi64(ab1, cd1), d = _mm_unpackhi_epi64(ab1, cd1);
}

// One pixel of four rows: ix, iy (32-bit, 0 outside) and the inside mask (all ones inside).
struct Column {
    __m128i ix, iy, inside;
};

[[gnu::always_inline]] inline Column place(__m256d nx, __m256d ny, __m256d w, __m256d limX,
                                           __m256d limY) noexcept {
    const __m256d signBit = _mm256_set1_pd(-0.0), one = _mm256_set1_pd(1.0);
    const __m256d half = _mm256_set1_pd(0.5), minusHalf = _mm256_set1_pd(-0.5);
    const __m256d finite =
        _mm256_cmp_pd(_mm256_andnot_pd(signBit, w), _mm256_set1_pd(1e-12), _CMP_GT_OQ);
    const __m256d inv = _mm256_div_pd(_mm256_set1_pd(2048.0), _mm256_blendv_pd(one, w, finite));
    const __m256d fx = _mm256_mul_pd(nx, inv), fy = _mm256_mul_pd(ny, inv);
    __m256d inside = _mm256_and_pd(finite, _mm256_cmp_pd(fx, minusHalf, _CMP_GT_OQ));
    inside = _mm256_and_pd(inside, _mm256_cmp_pd(fy, minusHalf, _CMP_GT_OQ));
    inside = _mm256_and_pd(inside, _mm256_cmp_pd(fx, limX, _CMP_LT_OQ));
    inside = _mm256_and_pd(inside, _mm256_cmp_pd(fy, limY, _CMP_LT_OQ));
    // Inside, fx + 0.5 lies in (0, 2^31), where the 32-bit truncation is the 64-bit one;
    // outside lanes convert 0.
    const __m256d x = _mm256_and_pd(_mm256_add_pd(fx, half), inside);
    const __m256d y = _mm256_and_pd(_mm256_add_pd(fy, half), inside);
    const __m256i in64 = _mm256_castpd_si256(inside);
    const __m128i in32 =
        _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(_mm256_castsi256_si128(in64)),
                                        _mm_castsi128_ps(_mm256_extracti128_si256(in64, 1)), 0x88));
    return {_mm256_cvttpd_epi32(x), _mm256_cvttpd_epi32(y), in32};
}

// Writes four pixels of one row from its ix, iy and inside mask.
[[gnu::always_inline]] inline void store(__m128i ix, __m128i iy, __m128i inside, __m256i stride,
                                         std::ptrdiff_t* at, uint32_t* frac) noexcept {
    const __m128i low = _mm_set1_epi32(2047);
    const __m128i f =
        _mm_or_si128(_mm_and_si128(ix, low), _mm_slli_epi32(_mm_and_si128(iy, low), 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(frac), f);
    const __m256i row = _mm256_mul_epu32(_mm256_cvtepu32_epi64(_mm_srli_epi32(iy, 11)), stride);
    const __m256i col = _mm256_slli_epi64(_mm256_cvtepu32_epi64(_mm_srli_epi32(ix, 11)), 2);
    // Outside: all ones, -1.
    const __m256i out = _mm256_cvtepi32_epi64(_mm_xor_si128(inside, _mm_set1_epi32(-1)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at),
                        _mm256_or_si256(_mm256_add_epi64(row, col), out));
}

} // namespace

void positions(const WarpStep& step, BandSums& sums, int32_t rows, int32_t n, std::ptrdiff_t* at,
               uint32_t* frac) noexcept {
    const __m256d dnx = _mm256_set1_pd(step.dnx), dny = _mm256_set1_pd(step.dny);
    const __m256d dw = _mm256_set1_pd(step.dw);
    const __m256d limX = _mm256_set1_pd(step.limX), limY = _mm256_set1_pd(step.limY);
    const __m256i stride = _mm256_set1_epi64x(step.stride);
    __m256d nx[2], ny[2], w[2];
    for (int g = 0; g < 2; ++g) {
        nx[g] = _mm256_loadu_pd(sums.nx + 4 * g);
        ny[g] = _mm256_loadu_pd(sums.ny + 4 * g);
        w[g] = _mm256_loadu_pd(sums.w + 4 * g);
    }
    const int groups = rows > 4 ? 2 : 1;
    int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        for (int g = 0; g < groups; ++g) {
            Column c[4];
            for (int j = 0; j < 4; ++j) {
                c[j] = place(nx[g], ny[g], w[g], limX, limY);
                nx[g] = _mm256_add_pd(nx[g], dnx);
                ny[g] = _mm256_add_pd(ny[g], dny);
                w[g] = _mm256_add_pd(w[g], dw);
            }
            transpose4(c[0].ix, c[1].ix, c[2].ix, c[3].ix);
            transpose4(c[0].iy, c[1].iy, c[2].iy, c[3].iy);
            transpose4(c[0].inside, c[1].inside, c[2].inside, c[3].inside);
            for (int j = 0; j < 4 && 4 * g + j < rows; ++j) {
                const std::ptrdiff_t o = (4 * g + j) * kSpan + k;
                store(c[j].ix, c[j].iy, c[j].inside, stride, at + o, frac + o);
            }
        }
    }
    // Only the band's rows take their sums back; the others keep theirs.
    BandSums stepped;
    for (int g = 0; g < 2; ++g) {
        _mm256_storeu_pd(stepped.nx + 4 * g, nx[g]);
        _mm256_storeu_pd(stepped.ny + 4 * g, ny[g]);
        _mm256_storeu_pd(stepped.w + 4 * g, w[g]);
    }
    for (int32_t r = 0; r < rows; ++r)
        sums.nx[r] = stepped.nx[r], sums.ny[r] = stepped.ny[r], sums.w[r] = stepped.w[r];
    positionsPortable(step, sums, rows, n - k, at + k, frac + k);
}

void sampleSpan(const uint8_t* base, std::ptrdiff_t stride, std::ptrdiff_t end,
                const std::ptrdiff_t* at, const uint32_t* frac, int32_t n, uint8_t* out) noexcept {
    // The word reads need two pixels' bytes from the start.
    if (end < 8) return sampleSpanPortable(base, stride, end, at, frac, n, out);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi32(2048), low16 = _mm256_set1_epi32(0xFFFF);
    const __m256i down = _mm256_set1_epi64x(stride), lastStart = _mm256_set1_epi64x(end - 8);
    const __m256i round = _mm256_set1_epi32(1 << 21);
    const __m256i oddDwords = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    int32_t k = 0;
    for (; k + 8 <= n; k += 8, out += 32) {
        // The source lines of a pixel a few steps on: along a slanted warp the taps move to
        // another source row every few pixels, a pattern the hardware prefetchers miss.
        if (k + kAhead < n) {
            const std::ptrdiff_t p = at[k + kAhead];
            if (p >= 0) {
                _mm_prefetch(reinterpret_cast<const char*>(base + p), _MM_HINT_T0);
                if (p + stride < end)
                    _mm_prefetch(reinterpret_cast<const char*>(base + p + stride), _MM_HINT_T0);
            }
        }
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + k));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + k + 4));
        // Inside lanes as 32-bit masks, pixels 0-7 in order.
        const __m256i in0 = _mm256_cmpgt_epi64(a0, _mm256_set1_epi64x(-1));
        const __m256i in1 = _mm256_cmpgt_epi64(a1, _mm256_set1_epi64x(-1));
        const __m256i inside =
            _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(in0, oddDwords),
                                      _mm256_permutevar8x32_epi32(in1, oddDwords), 0x20);
        const int live = _mm256_movemask_ps(_mm256_castsi256_ps(inside));
        if (live == 0) continue;
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frac + k));
        const __m256i ax = _mm256_and_si256(f, low16), ay = _mm256_srli_epi32(f, 16);
        // Outside lanes read the first pixel; nothing of theirs is stored.
        const __m256i o0 = _mm256_and_si256(a0, in0), o1 = _mm256_and_si256(a1, in1);
        // The lower row's step, zero where the fraction is zero.
        const __m256i hasY = _mm256_and_si256(_mm256_cmpgt_epi32(ay, zero), inside);
        const __m256i dy0 =
            _mm256_and_si256(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(hasY)), down);
        const __m256i dy1 =
            _mm256_and_si256(_mm256_cvtepi32_epi64(_mm256_extracti128_si256(hasY, 1)), down);
        __m256i p00, p01, p10, p11;
        gather8Pairs(base, o0, o1, lastStart, p00, p01);
        gather8Pairs(base, _mm256_add_epi64(o0, dy0), _mm256_add_epi64(o1, dy1), lastStart, p10,
                     p11);
        // (2048 - ax) in the low 16 bits, ax in the high.
        const __m256i xPairs =
            _mm256_or_si256(_mm256_sub_epi32(one, ax), _mm256_slli_epi32(ax, 16));
        const Rows top = horizontal(p00, p01, xPairs), bottom = horizontal(p10, p11, xPairs);
        const __m256i wTop = _mm256_sub_epi32(one, ay);
        const __m256i sums[4] = {
            vertical<0x00>(top.v[0], bottom.v[0], wTop, ay, round),
            vertical<0x55>(top.v[1], bottom.v[1], wTop, ay, round),
            vertical<0xAA>(top.v[2], bottom.v[2], wTop, ay, round),
            vertical<0xFF>(top.v[3], bottom.v[3], wTop, ay, round),
        };
        // Pixels 0 1 2 3 | 4 5 6 7 in order after the two narrowings.
        const __m256i words01 = _mm256_packus_epi32(sums[0], sums[1]);
        const __m256i words23 = _mm256_packus_epi32(sums[2], sums[3]);
        const __m256i bytes = _mm256_packus_epi16(words01, words23);
        if (live == 0xFF)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
        else
            _mm256_maskstore_epi32(reinterpret_cast<int*>(out), inside, bytes);
    }
    sampleSpanPortable(base, stride, end, at + k, frac + k, n - k, out);
}

} // namespace cvx::platform::imaging::detail::avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
