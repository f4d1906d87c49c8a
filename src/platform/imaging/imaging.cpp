// Start-up and shut-down of the imaging component, and shared checks. The component keeps
// no state that needs either, so both only report readiness.
#include <functional>

#include "platform/imaging/imaging.h"

namespace cvx::platform::imaging {

bool initialize() noexcept {
    return true;
}
bool exit() noexcept {
    return true;
}

bool imagesOverlap(const ConstImageView& a, const ConstImageView& b) noexcept {
    if (!a.pixels || !b.pixels || a.width < 1 || a.height < 1 || b.width < 1 || b.height < 1)
        return false;
    auto span = [](const ConstImageView& v, const uint8_t*& lo, const uint8_t*& hi) {
        lo = v.pixels;
        hi = v.pixels + static_cast<std::ptrdiff_t>(v.height - 1) * v.stride +
             static_cast<std::ptrdiff_t>(v.width) * v.bytesPerPixel;
    };
    const uint8_t *alo, *ahi, *blo, *bhi;
    span(a, alo, ahi);
    span(b, blo, bhi);
    // Compare as addresses without relying on both images being one object.
    std::less<const uint8_t*> lt;
    return lt(alo, bhi) && lt(blo, ahi);
}

} // namespace cvx::platform::imaging
