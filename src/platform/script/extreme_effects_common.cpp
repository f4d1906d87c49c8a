#include <algorithm>

#include "platform/script/extreme_effects_common.h"
#include "platform/script/filter_support.h"

namespace cvx::platform::script {

namespace detail {

bool windowExtreme(uint8_t* bgra, int32_t width, int32_t height, int32_t radius,
                   bool max) noexcept {
    if (!bgra || width < 1 || height < 1) return false;
    const int32_t r = std::clamp(radius, 0, std::max(width, height));
    if (r == 0) return true;
    // Rows first from the image into `rows`, then columns of `rows` back into the image; the
    // image is not written before the second pass, so one copy serves.
    auto rows = copyOf(bgra, width, height);
    if (rows.empty()) return false;
    auto pick = [max](uint8_t a, uint8_t b) { return max ? std::max(a, b) : std::min(a, b); };
    auto index = [width](int32_t x, int32_t y, int32_t c) {
        return (static_cast<std::size_t>(y) * width + x) * 4 + c;
    };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                uint8_t v = bgra[index(x, y, c)];
                for (int32_t i = std::max(0, x - r); i <= std::min(width - 1, x + r); ++i)
                    v = pick(v, bgra[index(i, y, c)]);
                rows[index(x, y, c)] = v;
            }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                uint8_t v = rows[index(x, y, c)];
                for (int32_t j = std::max(0, y - r); j <= std::min(height - 1, y + r); ++j)
                    v = pick(v, rows[index(x, j, c)]);
                bgra[index(x, y, c)] = v;
            }
    return true;
}

} // namespace detail

} // namespace cvx::platform::script
