/*
 * Replaces each colour channel by the strength of its own Sobel gradient, read from a copy of the
 * image because the neighbours above and to the left are already overwritten.
 */
#include <cmath>

#include "platform/script/filter_effects.h"
#include "platform/script/filter_support.h"

namespace cvx::platform::script {

bool edgeEffect(uint8_t* bgra, int32_t width, int32_t height, const EffectValues& values) noexcept {
    if (!bgra || width < 1 || height < 1) return false;
    const auto src = detail::copyOf(bgra, width, height);
    if (src.empty()) return false;
    const double gain = (values[3] > 0 ? std::min(values[3], 1000) : 100) / 100.0;
    const int32_t level = std::clamp(values[4], -255, 255);
    const bool invert = values[5] != 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = bgra + (static_cast<std::size_t>(y) * width + x) * 4;
            for (int32_t c = 0; c < 3; ++c) {
                auto s = [&](int32_t dx, int32_t dy) {
                    return double(detail::at(src, width, height, x + dx, y + dy, c));
                };
                const double gx =
                    s(1, -1) + 2 * s(1, 0) + s(1, 1) - s(-1, -1) - 2 * s(-1, 0) - s(-1, 1);
                const double gy =
                    s(-1, 1) + 2 * s(0, 1) + s(1, 1) - s(-1, -1) - 2 * s(0, -1) - s(1, -1);
                // A full 0 to 255 step along one axis sums to 1020, so the division by 4 brings it
                // to 255 at 100 percent gain. The level is added after the gain, and the inversion
                // comes last, before clamping.
                double v = std::hypot(gx, gy) / 4 * gain + level;
                if (invert) v = 255 - v;
                p[c] = detail::clampRound(v);
            }
        }
    return true;
}

} // namespace cvx::platform::script
