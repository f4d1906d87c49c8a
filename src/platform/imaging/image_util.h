// Helpers the imaging and effects operations share on 8-bit images: which images are colour
// images, which channels a channel selection works on, rounding to a byte, whole-image
// copies, packed copies and Gaussian weights.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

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

// A packed copy of an image (stride width * bpp); empty when memory runs out.
inline std::vector<uint8_t> packedCopy(const ConstImageView& v) noexcept {
    std::vector<uint8_t> out;
    try {
        out.resize(static_cast<std::size_t>(v.width) * v.height * v.bytesPerPixel);
    } catch (const std::bad_alloc&) {
        return {};
    }
    const std::size_t n = static_cast<std::size_t>(v.width) * v.bytesPerPixel;
    for (int32_t y = 0; y < v.height; ++y)
        std::memcpy(out.data() + y * n, v.row(y), n);
    return out;
}

// Gaussian weights for taps -taps..taps, normalised to sum 1 (summed and divided in tap
// order, so every caller gets the same bits); throws std::bad_alloc.
inline std::vector<double> gaussianKernel(double sigma, int32_t taps) {
    std::vector<double> k(static_cast<std::size_t>(taps) * 2 + 1);
    double sum = 0;
    for (int32_t i = -taps; i <= taps; ++i) {
        const double v = std::exp(-(double(i) * i) / (2 * sigma * sigma));
        k[i + taps] = v;
        sum += v;
    }
    for (double& v : k)
        v /= sum;
    return k;
}

} // namespace cvx::platform::imaging::detail
