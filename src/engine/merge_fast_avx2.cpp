// The fused paint-layer merge compiled for AVX2 (four pixels per vector), for x86-64 only;
// chosen at run time only on processors that have it. Everything after the target switch is
// this file's own code, so no shared inline function is compiled for AVX2 by accident.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace cvx::fast::avx2 {
namespace merge {

struct V {
    using T = __m256i;
    static constexpr std::size_t kPixels = 4;
    static T load(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const T*>(p)); }
    static void store(uint16_t* p, T v) { _mm256_storeu_si256(reinterpret_cast<T*>(p), v); }
    static T set1(uint16_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static T mulhi(T a, T b) { return _mm256_mulhi_epu16(a, b); }
    static T mullo(T a, T b) { return _mm256_mullo_epi16(a, b); }
    static T srli8(T a) { return _mm256_srli_epi16(a, 8); }
    static T add(T a, T b) { return _mm256_add_epi16(a, b); }
    static T adds(T a, T b) { return _mm256_adds_epu16(a, b); }
    static T subs(T a, T b) { return _mm256_subs_epu16(a, b); }
    static T notv(T a) { return _mm256_xor_si256(a, _mm256_set1_epi32(-1)); }
    static T cmpeq(T a, T b) { return _mm256_cmpeq_epi16(a, b); }
    static T select(T m, T a, T b) { return _mm256_blendv_epi8(b, a, m); }
    static bool all(T m) { return _mm256_movemask_epi8(m) == -1; }
    static T broadcastAlpha(T a) {
        return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xFF), 0xFF);
    }
    static T alphaLaneMask() {
        return _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    }
};

#include "engine/merge_fast_body.h"

} // namespace merge

std::size_t mergeNormal(uint16_t* paint, uint16_t* dst, uint32_t k, bool keepAlpha,
                        std::size_t count) noexcept {
    return keepAlpha ? merge::mergeBody<true>(paint, dst, k, count)
                     : merge::mergeBody<false>(paint, dst, k, count);
}

} // namespace cvx::fast::avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
