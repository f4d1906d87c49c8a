#include "imageops/work_buffers.h"

#include <cstring>
#include <new>

#include "engine/alloc.h"
#include "engine/picture.h"
#include "engine/state.h"
#include "engine/transfer.h"

namespace cvx::imageops {
namespace {

Buffer<uint8_t>& slot(WorkBuffer which) noexcept {
    WorkBuffers& w = state().work;
    switch (which) {
    case WorkBuffer::Src32:
        return w.src32;
    case WorkBuffer::Dst32:
        return w.dst32;
    case WorkBuffer::Src24:
        return w.src24;
    default:
        return w.dst24;
    }
}

int32_t bytesPerPixel(WorkBuffer which) noexcept {
    return (which == WorkBuffer::Src32 || which == WorkBuffer::Dst32) ? 4 : 3;
}

std::size_t pictureBytes(int32_t bpp) noexcept {
    return pictureArea() * static_cast<std::size_t>(bpp);
}

// Frees the buffer, then allocates it for the picture, zero-filled; false without a picture
// (or an empty one), throws when the memory cannot be had. The block is asked for without
// the allocator's zeroing and cleared here, so that a picture-sized block comes in large
// pages (a fault per 2 MB, not per 4 KB); a caller that fills every byte at once passes
// `filled` and skips the clearing.
bool reallocate(WorkBuffer which, bool filled = false) {
    Buffer<uint8_t>& b = slot(which);
    b.reset();
    if (!pictureExists()) return false;
    const std::size_t bytes = pictureBytes(bytesPerPixel(which));
    if (bytes == 0) return false;
    if (!b.allocateUninitialised(bytes)) throw std::bad_alloc();
    if (!filled) std::memset(b.data(), 0, bytes);
    return true;
}

// Fills the 32-bit source buffer from the current layer when it is picture-sized.
int32_t fillSrc32() noexcept {
    Buffer<uint8_t>& b = state().work.src32;
    if (b.empty() || b.size() != pictureBytes(4) || !currentPictureLayer()) return 0;
    const PictureState& p = state().picture;
    return getRGBA32Layer(b.data(), p.width * 4, p.currentNumber);
}

} // namespace

platform::ImageView workImage(WorkBuffer which) noexcept {
    Buffer<uint8_t>& b = slot(which);
    const int32_t bpp = bytesPerPixel(which);
    const PictureState& p = state().picture;
    if (b.empty() || b.size() != pictureBytes(bpp)) return {};
    return {b.data(), p.width, p.height, bpp, static_cast<std::ptrdiff_t>(p.width) * bpp};
}

int32_t allocSrcBuffer32() {
    if (!reallocate(WorkBuffer::Src32)) return 0;
    return fillSrc32();
}

int32_t allocDstBuffer32() {
    return reallocate(WorkBuffer::Dst32) ? 1 : 0;
}

int32_t allocSrcBuffer24() {
    const bool fills = currentPictureLayer() != nullptr;
    if (!reallocate(WorkBuffer::Src24, fills)) return 0;
    if (!fills) return 0;
    const PictureState& p = state().picture;
    getRGB24(state().work.src24.data(), p.width * 3);
    return p.height;
}

int32_t allocSrcBuffer24Unfilled() {
    return reallocate(WorkBuffer::Src24, true) ? 1 : 0;
}

int32_t allocDstBuffer24Unfilled() {
    return reallocate(WorkBuffer::Dst24, true) ? 1 : 0;
}

int32_t allocDstBuffer24() {
    return reallocate(WorkBuffer::Dst24) ? 1 : 0;
}

int32_t updateSrcBuffer32() noexcept {
    return fillSrc32();
}

void setSrcBuffer32(const uint8_t* image) noexcept {
    const platform::ImageView v = workImage(WorkBuffer::Src32);
    if (!image || !v.pixels) return;
    std::memcpy(v.pixels, image, pictureBytes(4));
}

void freeWorkBuffer(WorkBuffer which) noexcept {
    slot(which).reset();
}

void releaseForPicture() noexcept {
    state().work.releaseAll();
}

} // namespace cvx::imageops
