#include <vector>

#include "platform/effects/effects.h"
#include "platform/effects/effects_util.h"

namespace cvx::platform::effects {

using namespace detail;

namespace {

struct Transform {
    int32_t width, height;
    int32_t dx, dy;
};

std::vector<Transform>& list() noexcept {
    static std::vector<Transform> transforms;
    return transforms;
}

int32_t wrap(int32_t v, int32_t n) noexcept {
    const int32_t m = v % n;
    return m < 0 ? m + n : m;
}

} // namespace

void clearAllTransforms() noexcept {
    list().clear();
}

bool addOffsetTransform(int32_t width, int32_t height, int32_t dx, int32_t dy) noexcept {
    if (width < 1 || height < 1) return false;
    try {
        list().push_back({width, height, dx, dy});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool transformProcess(const ConstImageView& src, const ImageView& dst, int32_t mode,
                      uint32_t colour) noexcept {
    if (!samePair(src, dst) || src.bytesPerPixel != 4 || list().empty() || mode < 0 || mode > 2)
        return false;
    for (const Transform& t : list())
        if (t.width != src.width || t.height != src.height) return false;
    const uint8_t fill[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                             static_cast<uint8_t>(colour >> 16),
                             static_cast<uint8_t>(colour >> 24)};
    for (int32_t y = 0; y < dst.height; ++y)
        for (int32_t x = 0; x < dst.width; ++x) {
            // Map the destination point back through the list, last transform first.
            int64_t sx = x, sy = y;
            for (auto it = list().rbegin(); it != list().rend(); ++it) {
                sx -= it->dx;
                sy -= it->dy;
            }
            uint8_t* d = dst.row(y) + x * 4;
            if (sx < 0 || sy < 0 || sx >= src.width || sy >= src.height) {
                if (mode == 2) {
                    std::memcpy(d, fill, 4);
                    continue;
                }
                if (mode == 1) {
                    sx = wrap(static_cast<int32_t>(sx % src.width), src.width);
                    sy = wrap(static_cast<int32_t>(sy % src.height), src.height);
                } else {
                    sx = std::clamp<int64_t>(sx, 0, src.width - 1);
                    sy = std::clamp<int64_t>(sy, 0, src.height - 1);
                }
            }
            std::memcpy(d, src.row(static_cast<int32_t>(sy)) + sx * 4, 4);
        }
    return true;
}

} // namespace cvx::platform::effects
