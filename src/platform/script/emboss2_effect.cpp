/*
 * Turns the image into a grey relief by projecting the grey slope at each pixel onto the light's
 * direction, reading the slopes from a copy since the image is overwritten on the way.
 */
#include <cmath>

#include "platform/script/filter_effects.h"
#include "platform/script/filter_support.h"

namespace cvx::platform::script {

bool emboss2Effect(uint8_t* bgra, int32_t width, int32_t height,
                   const EffectValues& values) noexcept {
    if (!bgra || width < 1 || height < 1) return false;
    const auto src = detail::copyOf(bgra, width, height);
    if (src.empty()) return false;
    const double depth = std::clamp(values[3] > 0 ? values[3] : 1, 1, 1000) / 32.0;
    const double az = values[4] * (3.14159265358979323846 / 180.0);
    const double el = std::clamp(values[5], 0, 90) * (3.14159265358979323846 / 180.0);
    const double mix = std::clamp(values[7], 0, 100) / 100.0;
    const double lx = std::cos(az), ly = std::sin(az);
    const double flat = 128.0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            auto g = [&](int32_t dx, int32_t dy) {
                return detail::greyOf(src, width, height, x + dx, y + dy);
            };
            // The slope facing the light raises the grey, the slope away lowers it.
            const double gx = (g(1, 0) - g(-1, 0)) / 2, gy = (g(0, 1) - g(0, -1)) / 2;
            // With value 3 at 8 and both angles 0, grey rising by 10 a pixel to the right gives
            // 128 - 10 * 0.25 * 4 = 118. An elevation of 90 flattens the relief to about 128.
            const double v = flat - (gx * lx + gy * ly) * depth * std::cos(el) * 4;
            uint8_t* p = bgra + (static_cast<std::size_t>(y) * width + x) * 4;
            // p[c] still holds the source colour here, as each pixel is written once.
            for (int32_t c = 0; c < 3; ++c)
                p[c] = detail::clampRound(v + (p[c] - v) * mix);
        }
    return true;
}

} // namespace cvx::platform::script
