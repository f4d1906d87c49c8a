/*
 * Turns and zooms an image in place by walking the destination pixels and working out where in the
 * source each one comes from. The whole source is copied first, because the output overwrites the
 * buffer it would be sampled from. Four neighbouring texels are then blended for each channel,
 * alpha included.
 */
#include "platform/script/rotate_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace cvx::platform::script {

bool rotateEffect(uint8_t* bgra, int32_t width, int32_t height,
                  const EffectValues& values) noexcept {
    if (!bgra || width < 1 || height < 1) return false;
    const int32_t degrees = values[3];
    const int32_t zoom = values[4] > 0 ? values[4] : 100;
    // The remainder also catches negative full turns, since -720 % 360 is 0.
    if (degrees % 360 == 0 && zoom == 100) return true;

    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    std::vector<uint8_t> src;
    try {
        src.assign(bgra, bgra + bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const double radians = (degrees % 360) * (3.14159265358979323846 / 180.0);
    const double c = std::cos(radians), s = std::sin(radians);
    const double scale = 100.0 / zoom;
    const double cx = width * 0.5, cy = height * 0.5;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;

    auto texel = [&](int64_t x, int64_t y, int ch) -> double {
        // Neighbours outside the image count as zero, so border pixels fade towards transparent
        // black.
        if (x < 0 || y < 0 || x >= width || y >= height) return 0.0;
        return src[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4 + ch];
    };
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = bgra + static_cast<std::size_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x, out += 4) {
            // The inverse turn of the pixel centre, in source pixel coordinates.
            const double u = (x + 0.5 - cx) * scale, v = (y + 0.5 - cy) * scale;
            // The final 0.5 turns a centre position back into a texel index. At 0 degrees, zoom
            // 200 and width 4, x = 0 gives u = -0.75 and sx = 0.75, a blend of a quarter texel 0
            // and three quarters texel 1.
            const double sx = c * u + s * v + cx - 0.5;
            const double sy = -s * u + c * v + cy - 0.5;
            const double fx = std::floor(sx), fy = std::floor(sy);
            const double ax = sx - fx, ay = sy - fy;
            const int64_t x0 = static_cast<int64_t>(fx), y0 = static_cast<int64_t>(fy);
            for (int ch = 0; ch < 4; ++ch) {
                const double top = texel(x0, y0, ch) * (1 - ax) + texel(x0 + 1, y0, ch) * ax;
                const double bottom =
                    texel(x0, y0 + 1, ch) * (1 - ax) + texel(x0 + 1, y0 + 1, ch) * ax;
                const double vch = top * (1 - ay) + bottom * ay;
                out[ch] = static_cast<uint8_t>(std::floor(std::clamp(vch, 0.0, 255.0) + 0.5));
            }
        }
    }
    return true;
}

} // namespace cvx::platform::script
