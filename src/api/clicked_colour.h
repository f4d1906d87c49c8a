// The clicked colour of the fills and the magic wand: the current layer's sampled colour at
// (x, y), repacked with red in bits 0-7; white where the pixel's alpha is below 256.
#pragma once

#include <cstdint>

#include "brush/sampling.h"

namespace cvx::api {

inline uint32_t clickedColour(int32_t x, int32_t y) noexcept {
    const int32_t c = brush::colorAtSurface(x, y);
    if (c < 0) return 0xFFFFFF;
    const uint32_t u = static_cast<uint32_t>(c);
    return (u >> 16 & 0xFF) | (u & 0xFF00) | (u & 0xFF) << 16;
}

} // namespace cvx::api
