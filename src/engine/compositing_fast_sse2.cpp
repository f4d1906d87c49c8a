// Normal-mode fast paths on the x86-64 baseline (SSE2, two pixels per vector), and the
// choice between them and the AVX2 forms.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "engine/compositing_fast.h"

namespace cvx::fast {
namespace sse2 {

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
    static T notv(T a) { return _mm_xor_si128(a, _mm_set1_epi32(-1)); }
    static T cmpeq(T a, T b) { return _mm_cmpeq_epi16(a, b); }
    static T select(T m, T a, T b) {
        return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
    }
    static bool all(T m) { return _mm_movemask_epi8(m) == 0xFFFF; }
    static T broadcastAlpha(T a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }
    static T alphaLaneMask() { return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0); }
};

#include "engine/compositing_simd_body.h"

} // namespace sse2

// Implemented in compositing_fast_avx2.cpp, compiled for AVX2.
namespace avx2 {
void normalOver(const uint16_t* src, uint16_t* dst, uint32_t k, bool keepAlpha,
                std::size_t count) noexcept;
void normalOverOpaque(const uint16_t* src, uint32_t k, uint16_t* run, std::size_t count) noexcept;
} // namespace avx2

namespace {
bool baselineOnly = false;
bool hasAvx2() noexcept {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes && !baselineOnly;
}
} // namespace

void forceBaseline(bool on) noexcept {
    baselineOnly = on;
}

void normalOver(const uint16_t* src, uint16_t* dst, uint32_t k, bool keepAlpha,
                std::size_t count) noexcept {
    if (hasAvx2()) return avx2::normalOver(src, dst, k, keepAlpha, count);
    keepAlpha ? sse2::overBody<true>(src, dst, k, count)
              : sse2::overBody<false>(src, dst, k, count);
}

void normalOverOpaque(const uint16_t* src, uint32_t k, uint16_t* run, std::size_t count) noexcept {
    if (hasAvx2()) return avx2::normalOverOpaque(src, k, run, count);
    sse2::overOpaqueBody(src, k, run, count);
}

} // namespace cvx::fast
