// Fast paths of the compositing rule for the Normal mode, written on 16-bit lanes so the
// compiler vectorises them; they give the same bits as the per-pixel kernels. The split
// ((x >> 8) + (y >> 8)) >> 8 = hi(x) + hi(y) + (((lo(x) >> 8) + (lo(y) >> 8)) >> 8), with
// hi and lo the 16-bit halves of the 32-bit products x and y, keeps every step in 16 bits
// while the colours stay at most 65535.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::fast {

// Normal mode, no mask, opacity k (0..256), over any destination.
void normalOver(const uint16_t* src, uint16_t* dst, uint32_t k, bool keepAlpha,
                std::size_t count) noexcept;

// Normal mode, no mask, opacity k, over an opaque running colour held as three planes.
void normalOverOpaque(const uint16_t* src, uint32_t k, uint16_t* r, uint16_t* g, uint16_t* b,
                      std::size_t count) noexcept;

} // namespace cvx::fast
