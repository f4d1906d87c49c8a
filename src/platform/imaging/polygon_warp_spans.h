// The bilinear span sampler of the polygon warp, in the form platform/cpu/ chose for the warp
// family: plain integer code or, on x86-64, AVX2 code with the same arithmetic. Internal to
// the imaging component.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::platform::imaging::detail {

// Samples n pixels of 4 bytes into out[0..n): at[k] is the byte offset from `base` of pixel
// k's top-left tap (-1: outside, out[k] left alone), frac[k] its fractions in 1/2048 (x in
// the low 16 bits, y in the high); a zero fraction means no neighbour on that side is read.
// Each channel is (sum of tap x weight + 2^21) >> 22, the weights being the products of
// (2048 - f) and f.
using SampleSpanFn = void (*)(const uint8_t* base, std::ptrdiff_t stride, const std::ptrdiff_t* at,
                              const uint32_t* frac, int32_t n, uint8_t* out) noexcept;

// The plain form (also the tail of wider forms).
void sampleSpanPortable(const uint8_t* base, std::ptrdiff_t stride, const std::ptrdiff_t* at,
                        const uint32_t* frac, int32_t n, uint8_t* out) noexcept;

SampleSpanFn warpSampler() noexcept;

} // namespace cvx::platform::imaging::detail
