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
} // namespace

#define CVX_CONVOLVE_BYTE_LANES

#include "platform/imaging/convolve_passes_body.h"

} // namespace cvx::platform::imaging::detail::avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
