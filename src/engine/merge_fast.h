// The paint-layer merge's fast form: the compositing rule for the Normal mode without a mask
// fused with the clear of the paint layer, so each paint pixel is read once and written at
// most once. A portable form, and on x86-64 SSE2 and AVX2 forms of one vector body
// (merge_fast_body.h); the form runs as platform/cpu/ chose for the compositing family. The
// results are the bits of compositePixels followed by a clear to transparent white.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::fast {

// Composites `count` paint pixels over `dst` (RGBA64, packed, not overlapping) in the Normal
// mode with opacity k (0..256) and no mask, then sets each paint pixel to transparent white
// (65535, 65535, 65535, 0), writing only those that differ from it.
void mergeNormal(uint16_t* paint, uint16_t* dst, uint32_t k, bool keepAlpha,
                 std::size_t count) noexcept;

} // namespace cvx::fast
