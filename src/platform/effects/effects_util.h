// Helpers shared by the effects component's files.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/imaging/image.h"
#include "platform/imaging/image_util.h"
#include "platform/imaging/pixel_size.h"

namespace cvx::platform::effects::detail {

using imaging::detail::clampRound;
using imaging::detail::colourImage;
using imaging::detail::copyImage;
using imaging::detail::workedChannels;

// A colour source and a destination of its size and pixel size, apart in memory. Unlike the
// blurs' pair check in the imaging component, grey sources are refused: these effects read
// three colour channels.
inline bool colourPair(const ConstImageView& src, const ImageView& dst) noexcept {
    return colourImage(src) && imaging::detail::validPair(src, dst) && src.width == dst.width &&
           src.height == dst.height;
}

// Two grey (1-byte) images of one size, apart in memory.
inline bool greyPair(const ConstImageView& a, const ImageView& b) noexcept {
    return imaging::detail::validPair(a, b) && a.bytesPerPixel == 1 && a.width == b.width &&
           a.height == b.height;
}

inline int32_t clampSize(int32_t v, const ConstImageView& img) noexcept {
    return std::clamp(v, 0, std::max(img.width, img.height));
}

// Writes to d the bilinear sample of the 4-byte image src at (sx, sy), a point within its
// pixel centres (0..width - 1, 0..height - 1).
inline void bilinearPixel(const ConstImageView& src, double sx, double sy, uint8_t* d) noexcept {
    const int32_t x0 = static_cast<int32_t>(sx), y0 = static_cast<int32_t>(sy);
    const int32_t x1 = std::min(x0 + 1, src.width - 1), y1 = std::min(y0 + 1, src.height - 1);
    const double ax = sx - x0, ay = sy - y0;
    const uint8_t* p00 = src.row(y0) + x0 * 4;
    const uint8_t* p01 = src.row(y0) + x1 * 4;
    const uint8_t* p10 = src.row(y1) + x0 * 4;
    const uint8_t* p11 = src.row(y1) + x1 * 4;
    for (int c = 0; c < 4; ++c) {
        const double top = p00[c] + (p01[c] - p00[c]) * ax;
        const double bottom = p10[c] + (p11[c] - p10[c]) * ax;
        d[c] = clampRound(top + (bottom - top) * ay);
    }
}

// A small, fast generator (64-bit linear congruential, high bits out).
struct Random {
    uint64_t state;
    explicit Random(uint64_t s) noexcept
        : state(s * 6364136223846793005ull + 1442695040888963407ull) {}
    uint32_t next() noexcept {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 32);
    }
    // Uniform in [0, 1).
    double uniform() noexcept { return next() * (1.0 / 4294967296.0); }
};

// The component's own generator.
Random& generator() noexcept;

} // namespace cvx::platform::effects::detail
