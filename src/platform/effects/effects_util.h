// Helpers shared by the effects component's files.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/imaging/image.h"

namespace cvx::platform::effects::detail {

inline bool colourImage(const ConstImageView& v) noexcept {
    return validImage(v) && (v.bytesPerPixel == 3 || v.bytesPerPixel == 4);
}

inline bool overlap(const ConstImageView& a, const ConstImageView& b) noexcept {
    const uint8_t* a0 = a.pixels;
    const uint8_t* a1 = a.pixels + (a.height - 1) * a.stride + a.width * a.bytesPerPixel;
    const uint8_t* b0 = b.pixels;
    const uint8_t* b1 = b.pixels + (b.height - 1) * b.stride + b.width * b.bytesPerPixel;
    return a0 < b1 && b0 < a1;
}

inline bool samePair(const ConstImageView& src, const ImageView& dst) noexcept {
    return colourImage(src) && validImage(dst) && src.width == dst.width &&
           src.height == dst.height && src.bytesPerPixel == dst.bytesPerPixel && !overlap(src, dst);
}

inline bool greyPair(const ConstImageView& a, const ImageView& b) noexcept {
    return validImage(a) && validImage(b) && a.bytesPerPixel == 1 && b.bytesPerPixel == 1 &&
           a.width == b.width && a.height == b.height && !overlap(a, b);
}

inline int32_t workedChannels(int32_t bpp, int32_t channels) noexcept {
    return (bpp == 4 && channels != 15) ? 3 : bpp;
}

inline uint8_t clampRound(double v) noexcept {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<uint8_t>(v + 0.5);
}

inline int32_t clampSize(int32_t v, const ConstImageView& img) noexcept {
    return std::clamp(v, 0, std::max(img.width, img.height));
}

inline void copyImage(const ConstImageView& src, const ImageView& dst) noexcept {
    const std::size_t n = static_cast<std::size_t>(src.width) * src.bytesPerPixel;
    for (int32_t y = 0; y < src.height; ++y)
        std::memcpy(dst.row(y), src.row(y), n);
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
