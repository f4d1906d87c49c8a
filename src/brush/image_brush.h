// The image brush: a small RGBA64 picture the brush stamps from the blend buffer. It is made
// from a solid colour, from the blend buffer or from an image file, saved as an 8-bit RGBA
// PNG, and brought to the brush size (the sized image brush) before it is loaded into the
// blend buffer. Both outlive pictures: the lifecycle never frees them.
//
// The making operations run inside the exports' guards and throw std::bad_alloc when memory
// cannot be had; a failed allocation while making or loading leaves no image brush.
#pragma once

#include <cstdint>

#include "platform/imaging/imaging.h"

namespace cvx::brush {

// Brings the image brush to size x size into the sized image brush: copied when it already
// has that size, else shrunk by area average (size below its width) or enlarged by nearest
// neighbour, no aspect kept. Without an image brush, with a size below 1 or when the
// resample fails there is no sized brush afterwards; when its pixels cannot be allocated
// "SizeImageBrush Excpt" is stored and there is none either.
void sizeImageBrush() noexcept;
// The same with the two resamplers given (sizeImageBrush passes decimateImage and
// simpleResampleImage); tests use it to reach a failing resample.
void sizeImageBrushWith(platform::imaging::Resampler shrink,
                        platform::imaging::Resampler enlarge) noexcept;

// A size x size image brush of (r, g, b) x 257 (low bytes), opaque. 1 when made; 0 with the
// previous brush kept when the size is below 1.
int32_t fillImageBrush(int32_t r, int32_t g, int32_t b);
// Gives every pixel of the image brush the colour (r, g, b) x 257, keeping its alpha; without
// a brush, a size x size one of opaque white is made first (0 and nothing made when the size
// is below 1). Returns the brush's rows.
int32_t colorImageBrush(int32_t r, int32_t g, int32_t b);
// The used part of the blend buffer becomes the image brush; nothing (the previous brush kept)
// when the blend buffer is not usable (brush/blend_buffer.h).
void copyToImageBrush();
// Sizes the image brush and loads it into the blend buffer: keep percent p (clamped to
// 0..100) gives d = trunc(p x 2.55); d = 0 copies, otherwise each channel becomes
// (blend x d + brush x (255 - d)) >> 8. Returns the side loaded, 0 when there is no image
// brush or no usable blend buffer.
int32_t copyFromImageBrush(int32_t keepPercent) noexcept;
// Reads any raster file by content (8-bit channels widened by << 8) as the new image brush.
// A file that cannot be read, is empty, or is wider or taller than the dab size limit (999
// without a picture) keeps the previous brush, and no error is stored.
void loadImageBrush(const char* path);
// Writes the image brush as a PNG (8 bits a channel, RGBA, 2834 pixels a metre) of the high
// bytes; the file is replaced only once it is complete. Nothing without an image brush; a
// destination that cannot be written stores "SaveImageBrush Excpt" and stays as it was.
void saveImageBrush(const char* path);

} // namespace cvx::brush
