// Helpers the imaging operations share: the check every two-image operation makes and the
// step from a run-time pixel size to code compiled for that size.
#pragma once

#include "platform/imaging/imaging.h"

namespace cvx::platform::imaging::detail {

// Both images usable, of one pixel size, and in memory that does not overlap.
inline bool validPair(const ConstImageView& src, const ConstImageView& dst) noexcept {
    return validImage(src) && validImage(dst) && src.bytesPerPixel == dst.bytesPerPixel &&
           !imagesOverlap(src, dst);
}

// Runs `f.template operator()<B>()` with B the pixel size (1, 2, 3, 4 or 8 bytes), so that
// per-pixel copies have a fixed length; false for any other size.
template <class F> bool withPixelSize(int32_t bpp, F&& f) {
    switch (bpp) {
    case 1:
        f.template operator()<1>();
        return true;
    case 2:
        f.template operator()<2>();
        return true;
    case 3:
        f.template operator()<3>();
        return true;
    case 4:
        f.template operator()<4>();
        return true;
    case 8:
        f.template operator()<8>();
        return true;
    default:
        return false;
    }
}

} // namespace cvx::platform::imaging::detail
