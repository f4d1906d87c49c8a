// The four work buffers through which the current layer reaches the imaging, effects and
// script components: 32-bit (RGBA32) and 24-bit (RGB24) source and destination images of
// the picture's size, rows packed. Published header of imageops/.
#pragma once

#include <cstdint>

#include "platform/imaging/image.h"

namespace cvx::imageops {

enum class WorkBuffer { Src32, Dst32, Src24, Dst24 };

// The buffer as an image of the picture's size (4 or 3 bytes a pixel, stride width * bpp),
// or an empty view (null pixels) when it is absent.
platform::ImageView workImage(WorkBuffer which) noexcept;

// Allocation bodies, run inside the exports' guards: each frees the buffer, allocates it
// zero-filled at the picture's size (throwing std::bad_alloc when the memory cannot be
// had, the buffer then absent) and fills the source buffers from the current layer. The
// source forms return the picture height when filled, 0 when there is no picture or the
// current layer has no picture-sized pixels (the buffer then stays zeroed); the
// destination forms return 1 when allocated, 0 without a picture.
int32_t allocSrcBuffer32();
int32_t allocDstBuffer32();
int32_t allocSrcBuffer24();
int32_t allocDstBuffer24();
// allocSrcBuffer24 and allocDstBuffer24 without the filling and zeroing, for a caller that
// writes every row itself before reading it: 1 when allocated (its contents undefined), 0
// without a picture.
int32_t allocSrcBuffer24Unfilled();
int32_t allocDstBuffer24Unfilled();

// Refills the 32-bit source buffer from the current layer: the picture height, 0 when the
// buffer is absent or the layer cannot fill it.
int32_t updateSrcBuffer32() noexcept;
// Copies a picture-sized RGBA32 image into the 32-bit source buffer, if both exist.
void setSrcBuffer32(const uint8_t* image) noexcept;
// Frees a buffer if present.
void freeWorkBuffer(WorkBuffer which) noexcept;
// Picture lifecycle step of imageops/: the picture's release frees all four buffers (they
// are allocated on demand, never by the lifecycle).
void releaseForPicture() noexcept;

} // namespace cvx::imageops
