// How io resamples a picture to another size (thumbnails, web pictures, resized copies of
// the transfer image): area averaging when both sides get smaller, since every source pixel
// then counts, otherwise bilinear.
#pragma once

#include "platform/imaging/imaging.h"

namespace cvx::io {

inline bool shrinkOrResize(const platform::ConstImageView& src,
                           const platform::ImageView& dst) noexcept {
    const bool shrink = dst.width < src.width && dst.height < src.height;
    return shrink ? platform::imaging::decimateImage(src, dst)
                  : platform::imaging::resizeImage(src, dst);
}

} // namespace cvx::io
