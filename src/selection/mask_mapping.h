// The grey-level mapping of the selection mask: one 16-bit weight per picture pixel, 0xFFFF
// fully selected, 0 protected. Black selects fully and white not at all. Published header of
// selection/ for painting, display and the history.
#pragma once

#include <algorithm>
#include <cstdint>

namespace cvx::selection {

// Mask value of a grey level G on the 16-bit scale (an 8-bit level x 256): G <= 255 selects
// fully, levels above 0xFF00 (up to 65535) not at all, others give 0xFF00 - G.
constexpr uint16_t maskFromGrey(int64_t g) noexcept {
    if (g <= 255) return 0xFFFF;
    if (g > 0xFF00) return 0;
    return static_cast<uint16_t>(0xFF00 - g);
}

// Mask value of the average of three channels on the 16-bit scale, summed without overflow.
constexpr uint16_t maskFromRGB(int64_t r, int64_t g, int64_t b) noexcept {
    return maskFromGrey((r + g + b) / 3);
}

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
