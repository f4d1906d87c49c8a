// The grey-level mapping of the selection mask back to grey levels, and the value the
// colour-based selections write (the way from grey to mask is maskValueFromGrey in mask.h).
// 0xFFFF is fully selected, 0 protected; black selects fully and white not at all.
#pragma once

#include <algorithm>
#include <cstdint>

namespace cvx::selection {

// Back to an 8-bit grey level.
constexpr uint8_t grey8FromMask(uint16_t v) noexcept {
    return static_cast<uint8_t>(255 - (v >> 8));
}

// Back to a 16-bit grey level, at most 0xFF00.
constexpr uint16_t grey16FromMask(uint16_t v) noexcept {
    return static_cast<uint16_t>(std::min(0xFFFF - v, 0xFF00));
}

// Mask value written by the colour-based selections for a transparency t (0..255):
// (255 - t) x 256 in 16 bits, so t = 0 gives 0xFF00.
constexpr uint16_t selectionValue(int32_t t) noexcept {
    return static_cast<uint16_t>((0xFFFFu - static_cast<uint32_t>(t)) * 256u);
}

} // namespace cvx::selection
