/*
 * Two in-place effects on BGRA pixels: one inverts the three colour bytes, the other box-blurs
 * them and gives the whole picture one alpha. The blur runs across the rows and then down the
 * columns of that result, with a running sum per line, so stepping to the next pixel costs the
 * same for any radius.
 */
#include "platform/script/charcoal_effects.h"

#include <algorithm>
#include <cmath>

#include "platform/script/filter_support.h"

namespace cvx::platform::script {

bool invertColourEffect(uint8_t* bgra, int32_t width, int32_t height,
                        const EffectValues&) noexcept {
    if (!bgra || width < 1 || height < 1) return false;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            bgra[i * 4 + c] = static_cast<uint8_t>(255 - bgra[i * 4 + c]);
    return true;
}

bool blurAndFadeEffect(uint8_t* bgra, int32_t width, int32_t height,
                       const EffectValues& values) noexcept {
    if (!bgra || width < 1 || height < 1) return false;
    const int32_t r = std::clamp(values[3], 0, std::max(width, height));
    const int32_t strength = std::clamp(values[4], 0, 100);
    // Strength 0 leaves 255, opaque; 40 gives 255 - 102 = 153; 100 gives 0.
    const uint8_t alpha = static_cast<uint8_t>(255 - std::lround(strength * 2.55));
    auto img = detail::copyOf(bgra, width, height);
    if (img.empty()) return false;
    std::vector<uint32_t> rowSum;
    try {
        rowSum.resize(static_cast<std::size_t>(std::max(width, height)) * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const uint32_t window = 2 * static_cast<uint32_t>(r) + 1;
    // Horizontal then vertical box pass, each rounding to nearest.
    auto pass = [&](const std::vector<uint8_t>& in, uint8_t* out, bool across) {
        const int32_t lines = across ? height : width, len = across ? width : height;
        for (int32_t l = 0; l < lines; ++l) {
            auto px = [&](int32_t i) -> const uint8_t* {
                // Repeats the edge pixel for places outside the line, so the window holds the same
                // number of samples everywhere.
                i = std::clamp(i, 0, len - 1);
                const std::size_t at = across ? static_cast<std::size_t>(l) * width + i
                                              : static_cast<std::size_t>(i) * width + l;
                return in.data() + at * 4;
            };
            uint32_t sum[3] = {0, 0, 0};
            for (int32_t i = -r; i <= r; ++i)
                for (int c = 0; c < 3; ++c)
                    sum[c] += px(i)[c];
            for (int32_t i = 0; i < len; ++i) {
                const std::size_t at = across ? static_cast<std::size_t>(l) * width + i
                                              : static_cast<std::size_t>(i) * width + l;
                for (int c = 0; c < 3; ++c)
                    out[at * 4 + c] = static_cast<uint8_t>((sum[c] + window / 2) / window);
                // A negative difference wraps in the unsigned sum, yet the total comes out right
                // because the true sum is never below zero.
                for (int c = 0; c < 3; ++c)
                    sum[c] += px(i + r + 1)[c] - px(i - r)[c];
            }
        }
    };
    if (r > 0) {
        pass(img, bgra, true);
        // The second pass needs the first one's result as its input while it overwrites bgra.
        img.assign(bgra, bgra + img.size());
        pass(img, bgra, false);
    }
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Runs for radius 0 too, so the fade works without a blur.
    for (std::size_t i = 0; i < n; ++i)
        bgra[i * 4 + 3] = alpha;
    return true;
}

} // namespace cvx::platform::script
