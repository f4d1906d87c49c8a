/*
 * Gives the whole picture one hue and saturation and keeps only each pixel's lightness, moved by a
 * fixed shift; alpha stays.
 */
#include <algorithm>

#include "platform/script/filter_effects.h"
#include "platform/script/filter_support.h"

namespace cvx::platform::script {

bool colorizeEffect(uint8_t* bgra, int32_t width, int32_t height,
                    const EffectValues& values) noexcept {
    if (!bgra || width < 1 || height < 1) return false;
    // Spreads 256 steps over the circle: 128 is 180 degrees, and 255 stops short of 360.
    const double hue = std::clamp(values[3], 0, 255) * (360.0 / 256.0);
    const double sat = std::clamp(values[4], 0, 255) / 255.0;
    // 127 is neutral; 255 adds about 0.5.
    const double shift = (std::clamp(values[5], 0, 255) - 127) / 255.0;
    const std::size_t n = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < n; ++i) {
        uint8_t* p = bgra + i * 4;
        double h, s, l, r, g, b;
        detail::rgbToHsl(p[2] / 255.0, p[1] / 255.0, p[0] / 255.0, h, s, l);
        detail::hslToRgb(hue, sat, std::clamp(l + shift, 0.0, 1.0), r, g, b);
        p[2] = detail::clampRound(r * 255);
        p[1] = detail::clampRound(g * 255);
        p[0] = detail::clampRound(b * 255);
    }
    return true;
}

} // namespace cvx::platform::script
