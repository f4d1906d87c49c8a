// Grey levels from colour: one byte per pixel, (77 R + 150 G + 29 B) >> 8, from an RGB24 or
// RGBA32 image (alpha ignored).
#pragma once

#include "platform/imaging/image.h"

namespace cvx::platform::imaging {

// Writes the grey level of every pixel of `rgb` (3 or 4 bytes a pixel) into `grey` (1 byte a
// pixel, the same size). False, writing nothing, for invalid or mismatched images.
bool imageToGrayScale8Bit(const ConstImageView& rgb, const ImageView& grey) noexcept;

} // namespace cvx::platform::imaging
