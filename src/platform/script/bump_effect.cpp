/*
 * Shades each pixel by the grey slope along its top-left to bottom-right diagonal, then adds a
 * flat brightness shift; alpha stays. Slopes are read from a copy, since the loop has already
 * overwritten the neighbours above and to the left.
 */
#include <cmath>

#include "platform/script/filter_effects.h"
#include "platform/script/filter_support.h"

namespace cvx::platform::script {

bool bumpEffect(uint8_t* bgra, int32_t width, int32_t height, const EffectValues& values) noexcept {
    if (!bgra || width < 1 || height < 1) return false;
    const auto src = detail::copyOf(bgra, width, height);
    if (src.empty()) return false;
    const double depth = std::clamp(values[3], 1, 256) / 16.0;
    const double soft = std::clamp(values[4], 1, 51);
    const double shift = std::clamp(values[5], -255, 255);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            auto g = [&](int32_t dx, int32_t dy) {
                return detail::greyOf(src, width, height, x + dx, y + dy);
            };
            // Light from the top left: slopes rising towards it brighten.
            const double slope = ((g(1, 1) - g(-1, -1)) / 2) * depth;
            // With values[3] 16 and values[4] 1, a slope of 2 gives 1 - 2/4, half the brightness.
            const double shade = 1.0 - slope / (soft * 4);
            uint8_t* p = bgra + (static_cast<std::size_t>(y) * width + x) * 4;
            for (int32_t c = 0; c < 3; ++c)
                p[c] = detail::clampRound(p[c] * std::max(0.0, shade) + shift);
        }
    return true;
}

} // namespace cvx::platform::script
