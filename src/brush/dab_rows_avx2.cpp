// The blend of plain dab rows with AVX2, four pixels at a time in 16-bit lanes, and the row
// kernels compiled around it. For x86-64 only; dab_rows.cpp chooses the form. Everything after
// the target switch is this file's own code, so no shared inline function is compiled for
// AVX2 by accident.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "brush/dab_rows.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace cvx::brush::avx2 {

#include "brush/dab_rows_body.h"

namespace {

// (((a * b) >> 8) + ((c * d) >> 8)) >> 8 on 16-bit lanes, exactly: each product's shifted
// value is rebuilt from the high and low halves of 16-bit multiplies. Valid while the exact
// result fits 16 bits (every use below stays within 65535).
__attribute__((always_inline)) inline __m256i mixShifted(__m256i a, __m256i b, __m256i c,
                                                         __m256i d) noexcept {
    const __m256i hi = _mm256_add_epi16(_mm256_mulhi_epu16(a, b), _mm256_mulhi_epu16(c, d));
    const __m256i lo = _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(a, b), 8),
                                        _mm256_srli_epi16(_mm256_mullo_epi16(c, d), 8));
    return _mm256_add_epi16(hi, _mm256_srli_epi16(lo, 8));
}

// The blend of one row, four pixels at a time.
void blendRow(uint16_t* d, const uint32_t* cover, int32_t n, const PlainDab& k) noexcept {
    const short c0 = static_cast<short>(k.c[0]), c1 = static_cast<short>(k.c[1]);
    const short c2 = static_cast<short>(k.c[2]), ca = static_cast<short>(k.ac);
    const __m256i c =
        _mm256_setr_epi16(c0, c1, c2, ca, c0, c1, c2, ca, c0, c1, c2, ca, c0, c1, c2, ca);
    const __m256i alphaLanes =
        _mm256_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
    const __m256i ones = _mm256_set1_epi16(-1);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colourLanes = _mm256_xor_si256(alphaLanes, ones);
    const __m256i plus = _mm256_andnot_si256(alphaLanes, _mm256_set1_epi16(1));
    // Word w of each pixel over its four lanes: coverage (pixels in words 0..3 of a
    // broadcast quadword) and the destination alpha (word 3 of each pixel).
    const __m256i spreadCover = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 4,
                                                 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7);
    const __m256i spreadAlpha =
        _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                         6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i blobFloor = _mm256_set1_epi16(8191);
    const __m256i level = _mm256_set1_epi16(static_cast<short>(k.level));
    const __m256i writeColour = k.writeColour ? colourLanes : zero;
    const __m256i writeAlpha = k.writeAlpha ? alphaLanes : zero;
    // Stores need no masking: every channel written, the alpha without level or blob lock.
    const bool plainStore = k.writeColour && k.writeAlpha && !k.useLevel && !k.blobLocked;

    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint32_t* u4 = cover + i;
        if ((u4[0] | u4[1] | u4[2] | u4[3]) == 0) continue;
        uint16_t* px = d + static_cast<std::size_t>(i) * 4;
        if (plainStore && (u4[0] & u4[1] & u4[2] & u4[3]) == 65535) {
            // Full coverage everywhere: the paint itself.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(px), c);
            continue;
        }
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px));
        const __m128i u16 = _mm_packus_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u4)),
                                             _mm_setzero_si128());
        const __m256i u = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(u16), spreadCover);
        const __m256i da = _mm256_shuffle_epi8(dv, spreadAlpha);

        // Effective destination colour: the paint over a transparent pixel, the pixel over
        // an opaque one, between them mixed by three times the uncovered coverage.
        const __m256i t = _mm256_mulhi_epu16(_mm256_xor_si256(da, ones), u);
        const __m256i w = _mm256_adds_epu16(_mm256_adds_epu16(t, t), t);
        __m256i dp = mixShifted(_mm256_xor_si256(w, ones), dv, w, c);
        dp = _mm256_blendv_epi8(dp, dv, _mm256_cmpeq_epi16(da, ones));
        dp = _mm256_blendv_epi8(dp, c, _mm256_cmpeq_epi16(da, zero));
        dp = _mm256_blendv_epi8(dp, dv, alphaLanes);

        // Coverage blend: 65536 - u is 0 - u in 16 bits for u of 1..65535.
        __m256i out = _mm256_adds_epu16(mixShifted(c, u, _mm256_sub_epi16(zero, u), dp), plus);
        out = _mm256_blendv_epi8(out, c, _mm256_cmpeq_epi16(u, ones));

        const __m256i live = _mm256_xor_si256(_mm256_cmpeq_epi16(u, zero), ones);
        __m256i alphaSel = _mm256_and_si256(live, writeAlpha);
        if (k.blobLocked) {
            const __m256i lowOut = _mm256_cmpeq_epi16(_mm256_min_epu16(out, blobFloor), out);
            const __m256i lowOld = _mm256_cmpeq_epi16(_mm256_min_epu16(da, blobFloor), da);
            alphaSel = _mm256_andnot_si256(_mm256_or_si256(lowOut, lowOld), alphaSel);
        }
        const __m256i alphaValue = k.useLevel ? level : out;
        __m256i result = _mm256_blendv_epi8(dv, out, _mm256_and_si256(live, writeColour));
        result = _mm256_blendv_epi8(result, alphaValue, alphaSel);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(px), result);
    }
    if (i < n) blendRowPortable(d + static_cast<std::size_t>(i) * 4, cover + i, n - i, k);
}

} // namespace

} // namespace cvx::brush::avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
