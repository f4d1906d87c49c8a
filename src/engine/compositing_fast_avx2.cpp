// Normal-mode fast paths and the fused paint-layer merge compiled for AVX2 (four pixels per
// vector), for x86-64 only; chosen at run time only on processors that have it. Everything
// after the target switch is this file's own code, so no shared inline function is compiled for
// AVX2 by accident.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/compositing_fast.h"
#include "engine/merge_fast.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace cvx::fast::avx2 {

struct V {
    using T = __m256i;
    static constexpr std::size_t kPixels = 4;
    static T load(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const T*>(p)); }
    static T gather(const uint16_t* p, std::size_t stride) {
        const __m128i lo =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride * 4)));
        const __m128i hi =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride * 8)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride * 12)));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    }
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
        return _mm256_shuffle_epi8(a, _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14,
                                                       15, 14, 15, 6, 7, 6, 7, 6, 7, 6, 7, 14, 15,
                                                       14, 15, 14, 15, 14, 15));
    }
    static bool alphaClear(T s) { return _mm256_testz_si256(s, alphaLaneMask()) != 0; }
    static T alphaLaneMask() {
        return _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    }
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

// Eight pixels at a time: high bytes packed (the 128-bit halves put back in pixel order),
// then each half's four pixels shuffled to twelve bytes of blue, green, red.
void bgrFromRun(const uint16_t* run, uint8_t* out, std::size_t count) noexcept {
    const __m256i pick = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2,
                                          1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i v0 = _mm256_srli_epi16(V::load(run + i * 4), 8);
        const __m256i v1 = _mm256_srli_epi16(V::load(run + i * 4 + 16), 8);
        const __m256i p = _mm256_permute4x64_epi64(_mm256_packus_epi16(v0, v1), 0xD8);
        const __m256i b = _mm256_shuffle_epi8(p, pick);
        uint8_t* o = out + i * 3;
        // The first half's store runs 4 bytes over, into what the second half writes.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(b));
        const __m128i hi = _mm256_extracti128_si256(b, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 12), hi);
        const uint32_t last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(hi, 8)));
        std::memcpy(o + 20, &last, 4);
    }
    for (; i < count; ++i) {
        out[i * 3 + 0] = static_cast<uint8_t>(run[i * 4 + 2] >> 8);
        out[i * 3 + 1] = static_cast<uint8_t>(run[i * 4 + 1] >> 8);
        out[i * 3 + 2] = static_cast<uint8_t>(run[i * 4] >> 8);
    }
}

} // namespace cvx::fast::avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
