#include "brush/dab_rows.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define CVX_DAB_AVX2 1
#if defined(__clang__)
// clang does not clone function templates: its builds (the host's sanitizer build) run the
// default code, which gives the same results.
#define CVX_CLONES
#else
#define CVX_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#else
#define CVX_DAB_AVX2 0
#define CVX_CLONES
#endif

namespace cvx::brush {
namespace {

// Coverage of every pixel of the row, 0 where the pixel is skipped (grit gate or no
// coverage left), 65535 for covered pixels of a solid dab.
template <bool kGrit, bool kIdentity, bool kTexture, bool kSelection>
inline void rowCoverage(const PlainRow& r, const PlainDab& k, uint32_t* out) noexcept {
    for (int32_t i = 0; i < r.count; ++i) {
        const std::size_t col =
            kIdentity ? static_cast<std::size_t>(r.k0 + i) : static_cast<std::size_t>(r.cols[i]);
        uint32_t u = (static_cast<uint32_t>(r.mask[col]) * k.alphaScale) >> 7;
        if constexpr (kTexture) {
            const uint32_t t = r.texture[i];
            u = t < 255 ? (t * u) >> 8 : u;
        }
        if constexpr (kSelection) {
            const uint32_t m = r.selection[i];
            u = m < 65535 ? (m * u) >> 16 : u;
        }
        if constexpr (kGrit) u = static_cast<int32_t>(r.grit[col]) > k.density ? 0 : u;
        out[i] = (k.solid && u != 0) ? 65535u : u;
    }
}

inline uint32_t minU(uint32_t a, uint32_t b) noexcept {
    return a < b ? a : b;
}

// One pixel of coverage u (0: skipped) in plain arithmetic.
inline void blendPixel(uint16_t* d, uint32_t u, const PlainDab& k) noexcept {
    if (u == 0) return;
    const uint32_t da = d[3];
    uint32_t o[3];
    for (int ch = 0; ch < 3; ++ch) {
        const uint32_t c = k.c[ch], dv = d[ch];
        uint32_t dp = dv;
        if (da == 0) {
            dp = c;
        } else if (da < 65535) {
            const uint32_t w = minU(3 * (((65535 - da) * u) >> 16), 65535);
            dp = ((((65535 - w) * dv) >> 8) + ((w * c) >> 8)) >> 8;
        }
        o[ch] =
            u >= 65535 ? c : minU(((((c * u) >> 8) + (((65536 - u) * dp) >> 8)) >> 8) + 1, 65535);
    }
    const uint32_t a = u >= 65535 ? k.ac : (((k.ac * u) >> 8) + (((65536 - u) * da) >> 8)) >> 8;
    if (k.writeColour)
        for (int ch = 0; ch < 3; ++ch)
            d[ch] = static_cast<uint16_t>(o[ch]);
    const bool blobOk = !k.blobLocked || (da > 8191 && a > 8191);
    if (k.writeAlpha && blobOk) d[3] = static_cast<uint16_t>(k.useLevel ? k.level : a);
}

// The portable blend of a row.
void blendRowPortable(uint16_t* d, const uint32_t* cover, int32_t n, const PlainDab& k) noexcept {
    for (int32_t i = 0; i < n; ++i)
        blendPixel(d + static_cast<std::size_t>(i) * 4, cover[i], k);
}

#if CVX_DAB_AVX2
// (((a * b) >> 8) + ((c * d) >> 8)) >> 8 on 16-bit lanes, exactly: each product's shifted
// value is rebuilt from the high and low halves of 16-bit multiplies. Valid while the exact
// result fits 16 bits (every use below stays within 65535).
__attribute__((target("avx2"), always_inline)) inline __m256i
mixShifted(__m256i a, __m256i b, __m256i c, __m256i d) noexcept {
    const __m256i hi = _mm256_add_epi16(_mm256_mulhi_epu16(a, b), _mm256_mulhi_epu16(c, d));
    const __m256i lo = _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(a, b), 8),
                                        _mm256_srli_epi16(_mm256_mullo_epi16(c, d), 8));
    return _mm256_add_epi16(hi, _mm256_srli_epi16(lo, 8));
}

// The same blend with AVX2, four pixels at a time in 16-bit lanes.
__attribute__((target("avx2"))) void blendRowAvx2(uint16_t* d, const uint32_t* cover, int32_t n,
                                                  const PlainDab& k) noexcept {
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

#endif

bool g_portableOnly = false;

void blendRow(uint16_t* d, const uint32_t* cover, int32_t n, const PlainDab& k) noexcept {
#if CVX_DAB_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && !g_portableOnly) return blendRowAvx2(d, cover, n, k);
#endif
    blendRowPortable(d, cover, n, k);
}

// Advances a row by `n` pixels.
void skipPixels(PlainRow& r, int32_t n) noexcept {
    r.count -= n;
    r.dst += static_cast<std::size_t>(n) * 4;
    if (r.cols) r.cols += n;
    r.k0 += n;
    if (r.texture) r.texture += n;
    if (r.selection) r.selection += n;
}

// A block of rows. Narrow rows take their coverage first, all of them, so that the reads of
// the selection weights and of the pixels (prefetched here) of the whole block are under way
// together; wide rows go in chunks of kChunk pixels.
template <bool kGrit, bool kIdentity, bool kTexture, bool kSelection>
CVX_CLONES void plainRowsKernel(const PlainRow* rows, int32_t count, const PlainDab& dab) noexcept {
    constexpr int32_t kChunk = 256;
    if (count <= kPlainBlockRows && rows[0].count <= kChunk) {
        uint32_t cover[kPlainBlockRows][kChunk];
        const std::size_t bytes = static_cast<std::size_t>(rows[0].count) * 8;
        for (int32_t j = 0; j < count; ++j) {
            rowCoverage<kGrit, kIdentity, kTexture, kSelection>(rows[j], dab, cover[j]);
            const char* p = reinterpret_cast<const char*>(rows[j].dst);
            for (std::size_t off = 0; off < bytes; off += 64)
                __builtin_prefetch(p + off, 1);
        }
        for (int32_t j = 0; j < count; ++j)
            blendRow(rows[j].dst, cover[j], rows[j].count, dab);
        return;
    }
    uint32_t cover[kChunk];
    for (int32_t j = 0; j < count; ++j) {
        PlainRow r = rows[j];
        while (r.count > 0) {
            PlainRow part = r;
            part.count = r.count < kChunk ? r.count : kChunk;
            rowCoverage<kGrit, kIdentity, kTexture, kSelection>(part, dab, cover);
            blendRow(part.dst, cover, part.count, dab);
            skipPixels(r, part.count);
        }
    }
}

using Kernel = void (*)(const PlainRow*, int32_t, const PlainDab&) noexcept;

template <int kBits> constexpr Kernel kernelFor() {
    return plainRowsKernel<(kBits & 1) != 0, (kBits & 2) != 0, (kBits & 4) != 0, (kBits & 8) != 0>;
}

constexpr Kernel kKernels[16] = {
    kernelFor<0>(),  kernelFor<1>(),  kernelFor<2>(),  kernelFor<3>(),
    kernelFor<4>(),  kernelFor<5>(),  kernelFor<6>(),  kernelFor<7>(),
    kernelFor<8>(),  kernelFor<9>(),  kernelFor<10>(), kernelFor<11>(),
    kernelFor<12>(), kernelFor<13>(), kernelFor<14>(), kernelFor<15>(),
};

} // namespace

void usePortableRowsOnly(bool on) noexcept {
    g_portableOnly = on;
}

void paintPlainRows(const PlainRow* rows, int32_t count, const PlainDab& dab) noexcept {
    if (count <= 0 || rows[0].count <= 0) return;
    const PlainRow& row = rows[0];
    const int bits =
        (row.grit ? 1 : 0) | (row.cols ? 0 : 2) | (row.texture ? 4 : 0) | (row.selection ? 8 : 0);
    kKernels[bits](rows, count, dab);
}

} // namespace cvx::brush
