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

// HSV of r, g, b (0..1): hue in degrees.
void rgbToHsv(double r, double g, double b, double& h, double& s, double& v) noexcept;
void hsvToRgb(double h, double s, double v, double& r, double& g, double& b) noexcept;
void rgbToHsl(double r, double g, double b, double& h, double& s, double& l) noexcept;
void hslToRgb(double h, double s, double l, double& r, double& g, double& b) noexcept;

} // namespace cvx::platform::script::detail
