/*
 * Turns the hue of each pixel and scales its saturation and value by percentages, in place and
 * with alpha untouched. Each pixel goes to HSV and back through the detail helpers; neutral
 * settings return early, which spares the picture any rounding.
 */
#include <algorithm>

#include "platform/script/filter_effects.h"
#include "platform/script/filter_support.h"

namespace cvx::platform::script {

bool adjustHsvEffect(uint8_t* bgra, int32_t width, int32_t height,
                     const EffectValues& values) noexcept {
    if (!bgra || width < 1 || height < 1) return false;
    // Brings negative turns into 0..359 as well: -30 becomes 330.
    const int32_t turn = ((values[3] % 360) + 360) % 360;
    const int32_t sPercent = std::max(values[4], 0), vPercent = std::max(values[5], 0);
    if (turn == 0 && sPercent == 100 && vPercent == 100) return true;
    const std::size_t n = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < n; ++i) {
        uint8_t* p = bgra + i * 4;
        double h, s, v, r, g, b;
        detail::rgbToHsv(p[2] / 255.0, p[1] / 255.0, p[0] / 255.0, h, s, v);
        detail::hsvToRgb(h + turn, std::min(1.0, s * sPercent / 100.0),
                         std::min(1.0, v * vPercent / 100.0), r, g, b);
        p[2] = detail::clampRound(r * 255);
        p[1] = detail::clampRound(g * 255);
        p[0] = detail::clampRound(b * 255);
    }
    return true;
}

} // namespace cvx::platform::script
