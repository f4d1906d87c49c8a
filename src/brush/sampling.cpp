/*
 * Reads single pixels of 16-bit RGBA buffers. The colour samplers pick a source and hand it to
 * colorAt, which clamps the coordinates; channelAt instead answers 0 outside the picture and
 * returns the full 16-bit value.
 */
#include "brush/sampling.h"

#include <algorithm>
#include <cstring>

#include "engine/picture.h"
#include "history/history.h"

namespace cvx::brush {
namespace {

// A missing layer gives 0, which is also the packed value of opaque black.
int32_t colorOfLayer(int32_t x, int32_t y, const LayerRecord* l) noexcept {
    return l ? colorAt(x, y, l->pixels.data()) : 0;
}

} // namespace

int32_t channelAt(int32_t x, int32_t y, int channel) noexcept {
    const LayerRecord* l = currentPictureLayer();
    const PictureState& p = pictureState();
    if (!l || x < 0 || x >= p.width || y < 0 || y >= p.height) return 0;
    return l->pixels[(static_cast<std::size_t>(y) * p.width + x) * 4 + channel];
}

int32_t colorAt(int32_t x, int32_t y, const void* pixels) noexcept {
    const PictureState& p = pictureState();
    if (!pixels || !p.exists || p.width < 1 || p.height < 1) return 0;
    x = std::clamp(x, 0, p.width - 1);
    y = std::clamp(y, 0, p.height - 1);
    uint16_t px[4];
    // Copied bytewise because the buffer may have any alignment, which a uint16_t pointer would
    // not allow.
    std::memcpy(
        px, static_cast<const uint8_t*>(pixels) + (static_cast<std::size_t>(y) * p.width + x) * 8,
        sizeof px);
    // Alpha 255 gives -1 and alpha 256 a colour; packed colours are 0..0xFFFFFF, so -1 stays
    // distinct.
    if ((px[3] >> 8) == 0) return -1;
    return static_cast<int32_t>((static_cast<uint32_t>(px[0] >> 8) << 16) |
                                (static_cast<uint32_t>(px[1] >> 8) << 8) | (px[2] >> 8));
}

int32_t colorAtSurface(int32_t x, int32_t y) noexcept {
    return colorOfLayer(x, y, currentPictureLayer());
}

int32_t colorAtLayer(int32_t x, int32_t y, int32_t layer) noexcept {
    return colorOfLayer(x, y, pictureLayerAt(layer));
}

int32_t colorAtUnderLayer(int32_t x, int32_t y) noexcept {
    return colorAt(x, y, history::backBufferPixels());
}

int32_t colorAtTrace(int32_t x, int32_t y) noexcept {
    return colorOfLayer(x, y, pictureLayerAt(kTraceSlot));
}

int32_t colorAtHistory(int32_t x, int32_t y) noexcept {
    return history::canUndo() != 0 ? colorAtUnderLayer(x, y) : 0;
}

} // namespace cvx::brush
