// Helpers of the script filter effects.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace cvx::platform::script::detail {

inline uint8_t clampRound(double v) noexcept {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<uint8_t>(v + 0.5);
}

// A copy of the image to read from while it is written; empty when memory runs out.
inline std::vector<uint8_t> copyOf(const uint8_t* bgra, int32_t width, int32_t height) noexcept {
    try {
        return std::vector<uint8_t>(bgra, bgra + static_cast<std::size_t>(width) * height * 4);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// Channel c of the pixel nearest (x, y) inside the image.
inline uint8_t at(const std::vector<uint8_t>& img, int32_t w, int32_t h, int32_t x, int32_t y,
                  int32_t c) noexcept {
    return img[(static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)) *
                   4 +
               c];
}

// Grey level of a BGRA pixel.
inline double greyOf(const std::vector<uint8_t>& img, int32_t w, int32_t h, int32_t x,
                     int32_t y) noexcept {
    return (29.0 * at(img, w, h, x, y, 0) + 150.0 * at(img, w, h, x, y, 1) +
            77.0 * at(img, w, h, x, y, 2)) /
           256.0;
}

// A small seeded generator (64-bit linear congruential, high bits out); `stream` keeps the
// sequences of different effect families apart for the same seed.
struct Random {
    uint64_t state;
    Random(int32_t seed, uint64_t stream) noexcept
        : state(static_cast<uint64_t>(static_cast<uint32_t>(seed)) * 0x9E3779B97F4A7C15ull +
                stream) {}
    uint32_t next() noexcept {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 32);
    }
    // Uniform in [0, 1).
    double uniform() noexcept { return next() * (1.0 / 4294967296.0); }
    // Uniform in [lo, hi).
    double range(double lo, double hi) noexcept { return lo + (hi - lo) * uniform(); }
};

// HSV of r, g, b (0..1): hue in degrees.
void rgbToHsv(double r, double g, double b, double& h, double& s, double& v) noexcept;
void hsvToRgb(double h, double s, double v, double& r, double& g, double& b) noexcept;
void rgbToHsl(double r, double g, double b, double& h, double& s, double& l) noexcept;
void hslToRgb(double h, double s, double l, double& r, double& g, double& b) noexcept;

} // namespace cvx::platform::script::detail
