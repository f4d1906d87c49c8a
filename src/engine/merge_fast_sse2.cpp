// The fused paint-layer merge on the x86-64 baseline (SSE2, two pixels per vector). Compiled
// for x86-64 only; merge_fast.cpp chooses the form and takes the pixels after the last whole
// vector.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace cvx::fast::sse2 {
namespace merge {

struct V {
    using T = __m128i;
    static constexpr std::size_t kPixels = 2;
    static T load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const T*>(p)); }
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
    static T select(T m, T a, T b) {
        return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
    }
    static bool all(T m) { return _mm_movemask_epi8(m) == 0xFFFF; }
    static T broadcastAlpha(T a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }
    static T alphaLaneMask() { return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0); }
};

#include "engine/merge_fast_body.h"

} // namespace merge

std::size_t mergeNormal(uint16_t* paint, uint16_t* dst, uint32_t k, bool keepAlpha,
                        std::size_t count) noexcept {
    return keepAlpha ? merge::mergeBody<true>(paint, dst, k, count)
                     : merge::mergeBody<false>(paint, dst, k, count);
}

} // namespace cvx::fast::sse2
