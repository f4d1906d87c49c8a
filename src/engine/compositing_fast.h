// Fast paths of the compositing rule for the Normal mode without a mask, on 16-bit vector
// lanes: a portable form, and on x86-64 SSE2 and AVX2 forms, one vector body for all three
// (compositing_simd_body.h). The form runs as platform/cpu/ chose for the compositing family.
// They give the same bits as the per-pixel kernels.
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

} // namespace cvx::fast
