// Fast paths of the compositing rule for the Normal mode without a mask, on 16-bit vector
// lanes (SSE2 on every x86-64, AVX2 where the processor has it). They give the same bits
// as the per-pixel kernels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::fast {

// Normal mode, no mask, opacity k (0..256), over any destination (RGBA64, packed).
void normalOver(const uint16_t* src, uint16_t* dst, uint32_t k, bool keepAlpha,
                std::size_t count) noexcept;

// Normal mode, no mask, opacity k, over an opaque running colour held as RGBA64 pixels
// whose fourth channel is unused (it is left with an unspecified value).
void normalOverOpaque(const uint16_t* src, uint32_t k, uint16_t* run, std::size_t count) noexcept;

// Test seam, inert unless called: with `on` the baseline forms are used even where AVX2
// is available, so tests can compare both with the per-pixel kernels.
void forceBaseline(bool on) noexcept;

} // namespace cvx::fast
