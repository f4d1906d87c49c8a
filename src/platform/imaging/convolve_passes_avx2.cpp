// The convolution passes compiled for AVX2, for x86-64 only; chosen at run time only on
// processors that have it. Everything after the target switch is this file's own code, so no
// shared inline function is compiled for AVX2 by accident.
#include <immintrin.h>

#include <cstring>

#include "platform/imaging/convolve_passes.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace cvx::platform::imaging::detail::avx2 {
namespace {
using v8i = int32_t __attribute__((vector_size(32)));

// Byte lanes with the processor's own widening and narrowing.
[[gnu::always_inline]] inline v8i loadBytes(const uint8_t* p) noexcept {
    return (v8i)_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
[[gnu::always_inline]] inline void storeBytes(uint8_t* p, v8i v) noexcept {
    const __m256i x = (__m256i)v;
    const __m128i words =
        _mm_packs_epi32(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
}

// The sharpening's products as pairs of 16-bit factors multiplied and added in one step:
// every factor is below 2^15, so the 32-bit results are those of the plain products.
[[gnu::always_inline]] inline v8i sharpenNumerator(v8i v, v8i sum, int32_t centreWeight,
                                                   int32_t strength) noexcept {
    const __m256i pairs = (__m256i)(v | (sum << 16));
    const __m256i factors = _mm256_set1_epi32(static_cast<int32_t>(
        (static_cast<uint32_t>(centreWeight) & 0xFFFF) | (static_cast<uint32_t>(-strength) << 16)));
    return (v8i)_mm256_madd_epi16(pairs, factors);
}
[[gnu::always_inline]] inline v8i timesReciprocal90(v8i u) noexcept {
    return (v8i)_mm256_madd_epi16((__m256i)u, _mm256_set1_epi32(23302));
}
} // namespace

#define CVX_CONVOLVE_BYTE_LANES

#include "platform/imaging/convolve_passes_body.h"

} // namespace cvx::platform::imaging::detail::avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
