// Helpers the imaging and effects operations share on 8-bit images: which images are colour
// images, which channels a channel selection works on, rounding to a byte and whole-image
// copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/imaging/filters.h"
#include "platform/imaging/image.h"

namespace cvx::platform::imaging::detail {

// A usable image of 3 or 4 bytes a pixel.
inline bool colourImage(const ConstImageView& v) noexcept {
    return validImage(v) && (v.bytesPerPixel == 3 || v.bytesPerPixel == 4);
}

// Channels a call works on: all of a pixel for selection kAllChannels or pixels without
// alpha, else the colour channels.
inline int32_t workedChannels(int32_t bpp, int32_t channels) noexcept {
    if (bpp == 4 && channels != kAllChannels) return 3;
    return bpp;
}

// Rounds to nearest (halves up) and clamps to 0..255; NaN gives 0.
inline uint8_t clampRound(double v) noexcept {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<uint8_t>(v + 0.5);
}

// Copies src's pixels into dst, which has at least src's size and pixel size.
inline void copyImage(const ConstImageView& src, const ImageView& dst) noexcept {
    const std::size_t n = static_cast<std::size_t>(src.width) * src.bytesPerPixel;
    for (int32_t y = 0; y < src.height; ++y)
        std::memcpy(dst.row(y), src.row(y), n);
}

} // namespace cvx::platform::imaging::detail
