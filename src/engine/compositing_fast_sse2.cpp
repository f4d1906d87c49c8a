// Normal-mode fast paths and the fused paint-layer merge on the x86-64 baseline (SSE2, two
// pixels per vector). Compiled for x86-64 only; compositing_fast.cpp chooses the form.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/compositing_fast.h"
#include "engine/merge_fast.h"

namespace cvx::fast::sse2 {

// Supplies the lane operations for two RGBA pixels per 128-bit register and exposes the shared
// bodies, compiled over them, as this form's entry points. The bodies name V, so they must be
// included after it. Loads and stores are the unaligned kind, so pixel rows need no 16-byte
// alignment. The byte conversion is written by hand with shifts and masks, and a scalar loop
// finishes its last pixels.
struct V {
    using T = __m128i;
    static constexpr std::size_t kPixels = 2;
    static T load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const T*>(p)); }
    // Each 64-bit load reads just one pixel, so nothing between the two is touched. With stride 3
    // the second pixel starts 12 values on.
    static T gather(const uint16_t* p, std::size_t stride) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const T*>(p)),
                                  _mm_loadl_epi64(reinterpret_cast<const T*>(p + stride * 4)));
    }
    static void store(uint16_t* p, T v) { _mm_storeu_si128(reinterpret_cast<T*>(p), v); }
    static T set1(uint16_t v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static T mulhi(T a, T b) { return _mm_mulhi_epu16(a, b); }
    static T mullo(T a, T b) { return _mm_mullo_epi16(a, b); }
    static T srli8(T a) { return _mm_srli_epi16(a, 8); }
    static T add(T a, T b) { return _mm_add_epi16(a, b); }
    static T adds(T a, T b) { return _mm_adds_epu16(a, b); }
    static T subs(T a, T b) { return _mm_subs_epu16(a, b); }
    static T notv(T a) { return _mm_xor_si128(a, _mm_set1_epi32(-1)); }
    static T cmpeq(T a, T b) { return _mm_cmpeq_epi16(a, b); }
    // SSE2 has no blend instruction, so the choice is made with and/andnot; mask lanes must be all
    // ones or all zeros.
    static T select(T m, T a, T b) {
        return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
    }
    static bool all(T m) { return _mm_movemask_epi8(m) == 0xFFFF; }
    // 0xFF selects word 3 for all four positions, once in each half, and each half is one pixel.
    static T broadcastAlpha(T a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }
    static bool alphaClear(T s) {
        // Masking zeroes the colour lanes, which then always compare equal, so the alpha lanes
        // alone decide the result.
        return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(s, alphaLaneMask()),
                                                 _mm_setzero_si128())) == 0xFFFF;
    }
    // Arguments run from the highest lane down, so the ones land in lanes 3 and 7.
    static T alphaLaneMask() { return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0); }
};

#include "engine/compositing_simd_body.h"

namespace merge {
#include "engine/merge_fast_body.h"
} // namespace merge

void normalOver(const uint16_t* src, uint16_t* dst, uint32_t k, bool keepAlpha,
                std::size_t count) noexcept {
    keepAlpha ? overBody<true>(src, dst, k, count) : overBody<false>(src, dst, k, count);
}

void normalOverOpaqueStack(const StackStep* steps, std::size_t n, const uint16_t* base,
                           uint16_t* run, std::size_t count, std::size_t step) noexcept {
    stackDispatch(steps, n, base, run, count, step);
}

// Four pixels at a time: high bytes packed to R G B x words, red and blue swapped in each,
// then the three bytes of each word closed up into twelve.
void bgrFromRun(const uint16_t* run, uint8_t* out, std::size_t count) noexcept {
    const __m128i lowByte = _mm_set1_epi32(0xFF), midByte = _mm_set1_epi32(0xFF00);
    const __m128i low32 = _mm_set_epi32(0, -1, 0, -1);
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i v0 = _mm_srli_epi16(V::load(run + i * 4), 8);
        const __m128i v1 = _mm_srli_epi16(V::load(run + i * 4 + 8), 8);
        const __m128i p = _mm_packus_epi16(v0, v1);
        // A pixel R=1, G=2, B=3 is 0x030201 in its low three bytes and becomes 0x00010203; the
        // fourth byte is cleared, which the merging below relies on.
        const __m128i w = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 16), lowByte), _mm_and_si128(p, midByte)),
            _mm_slli_epi32(_mm_and_si128(p, lowByte), 16));
        // In each 64-bit half the upper word moves down 8 bits over the empty byte, leaving six
        // packed bytes and two zero ones.
        const __m128i e =
            _mm_or_si128(_mm_and_si128(w, low32), _mm_srli_epi64(_mm_andnot_si128(low32, w), 8));
        // The second half's six bytes move to bytes 6 to 11, where the first half holds zeros.
        const __m128i f = _mm_or_si128(_mm_move_epi64(e), _mm_slli_si128(_mm_srli_si128(e, 8), 6));
        // Stored as 8 bytes and then 4, so exactly twelve are written; a full 16-byte store would
        // run past the output on the last group.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i * 3), f);
        const uint32_t last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(f, 8)));
        std::memcpy(out + i * 3 + 8, &last, 4);
    }
    for (; i < count; ++i) {
        out[i * 3 + 0] = static_cast<uint8_t>(run[i * 4 + 2] >> 8);
        out[i * 3 + 1] = static_cast<uint8_t>(run[i * 4 + 1] >> 8);
        out[i * 3 + 2] = static_cast<uint8_t>(run[i * 4] >> 8);
    }
}

} // namespace cvx::fast::sse2
