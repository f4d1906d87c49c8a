/*
 * Fills and filters the square of 16-bit RGBA pixels that a brush blends with. Each copy entry
 * point picks a source (current layer, numbered layer, history back buffer or trace slot) and ends
 * in copyBlendBuffer, which clips a brush-sized box to the picture and mixes in the primary
 * colour. Copies and filterBlendBuffer fetch the shared buffer through usableBlendBuffer, so an
 * unfit buffer makes them do nothing. The filter rewrites colours in place, so it has to follow
 * the copy whose pixels it should change.
 */
#include "brush/blend_buffer.h"

#include <algorithm>
#include <cstring>

#include "brush/settings.h"
#include "engine/blend_modes.h"
#include "engine/picture.h"
#include "history/history.h"

namespace cvx::brush {
namespace {

// First channel of blend-buffer pixel (row, column): rows are `limit` pixels apart.
inline std::size_t blendIndex(int64_t row, int64_t col, int64_t limit) noexcept {
    // With a limit of 100, row 2 and column 3 give (200 + 3) x 4 = 812.
    return static_cast<std::size_t>(row * limit + col) * 4;
}

int32_t copyFromLayer(const LayerRecord* l, int32_t x, int32_t y, int32_t tint,
                      int32_t opaque) noexcept {
    if (!l) return 0;
    return copyBlendBuffer(x, y, l->pixels.data(), tint, opaque);
}

} // namespace

uint16_t* usableBlendBuffer() noexcept {
    const PictureState& p = pictureState();
    const int32_t size = brushState().size;
    Buffer<uint16_t>& blend = brushResources().blendBuffer;
    // A size above dabLimit would run past a row and past the buffer, so it is refused. The exact
    // length test below also rejects a buffer made for another limit; a limit of 100 needs 40000
    // channels.
    if (!p.exists || size < 1 || size > p.dabLimit || blend.empty()) return nullptr;
    const std::size_t limit = static_cast<std::size_t>(p.dabLimit);
    return blend.size() == limit * limit * 4 ? blend.data() : nullptr;
}

int32_t copyBlendBuffer(int32_t x, int32_t y, const void* source, int32_t tint,
                        int32_t opaque) noexcept {
    const BrushState& b = brushState();
    if (b.blendStrength == 0) return 0;
    uint16_t* blend = usableBlendBuffer();
    const PictureState& p = pictureState();
    if (!blend || !source || p.width < 1 || p.height < 1) return 0;
    const auto* src = static_cast<const uint8_t*>(source);

    // The box of size x size picture pixels centred on (x, y), right and bottom exclusive,
    // clipped to the picture; the offsets say where the clipped box starts in the buffer.
    const int64_t size = b.size;
    const int64_t limit = p.dabLimit;
    // 64-bit arithmetic keeps extreme coordinates from overflowing. Size 5 at x = 1 gives left -1
    // and right 4; clipping then sets left to 0 and colOffset to 1, so picture column 0 lands in
    // buffer column 1.
    int64_t left = static_cast<int64_t>(x) - size / 2;
    int64_t top = static_cast<int64_t>(y) - size / 2;
    int64_t right = left + size;
    int64_t bottom = top + size;
    int64_t colOffset = 0, rowOffset = 0;
    bool clipped = false;
    if (left < 0) {
        colOffset = -left;
        left = 0;
        clipped = true;
    }
    if (top < 0) {
        rowOffset = -top;
        top = 0;
        clipped = true;
    }
    if (right > p.width) {
        right = p.width;
        clipped = true;
    }
    if (bottom > p.height) {
        bottom = p.height;
        clipped = true;
    }

    const bool opaqueOutside = (opaque & 0xFF) != 0;
    const uint32_t s = static_cast<uint32_t>(std::clamp(tint, 0, 256));
    const uint32_t rest = 256 - s;
    const uint32_t tinted[4] = {s * b.color[0], s * b.color[1], s * b.color[2], s * b.color[3]};
    // A transparent source pixel takes the primary colour with this alpha.
    const uint16_t emptyAlpha = static_cast<uint16_t>(((opaqueOutside ? rest : s) & 255) << 8);

    // Only alpha is set, over the whole box, before the copy overwrites the part inside the
    // picture; colours outside keep their old values. A box wholly outside gets just this, and the
    // result is still 1.
    if (clipped) {
        const uint16_t outside = opaqueOutside ? 65535 : 0;
        for (int64_t r = 0; r < size; ++r)
            for (int64_t c = 0; c < size; ++c)
                blend[blendIndex(r, c, limit) + 3] = outside;
    }
    for (int64_t py = top; py < bottom; ++py) {
        for (int64_t px = left; px < right; ++px) {
            uint16_t* d = blend + blendIndex(rowOffset + py - top, colOffset + px - left, limit);
            uint16_t sp[4];
            // Source pixels are 8 bytes and rows are p.width pixels apart without padding; memcpy
            // avoids assuming that the untyped source is aligned for uint16_t.
            std::memcpy(sp, src + static_cast<std::size_t>(py * p.width + px) * 8, sizeof sp);
            if (sp[3] == 0) {
                d[0] = b.color[0];
                d[1] = b.color[1];
                d[2] = b.color[2];
                d[3] = emptyAlpha;
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                // With tint 64, a channel of 40000 and a primary of 20000 give (40000 x 192 +
                // 20000 x 64) >> 8 = 35000, stored as 35001. The added 1 and the cap apply to
                // colours only, not to alpha.
                const uint32_t v = ((sp[c] * rest + tinted[c]) >> 8) + 1;
                d[c] = static_cast<uint16_t>(std::min<uint32_t>(v, 65280));
            }
            d[3] = static_cast<uint16_t>((sp[3] * rest + tinted[3]) >> 8);
        }
    }
    return 1;
}

int32_t copyBlendBufferSurface(int32_t x, int32_t y, int32_t tint, int32_t opaque) noexcept {
    return copyFromLayer(currentPictureLayer(), x, y, tint, opaque);
}

int32_t copyBlendBufferLayer(int32_t layer, int32_t x, int32_t y, int32_t tint) noexcept {
    return copyFromLayer(pictureLayerAt(layer), x, y, tint, 0);
}

int32_t copyBlendBufferHistory(int32_t x, int32_t y, int32_t tint) noexcept {
    return copyBlendBuffer(x, y, history::backBufferPixels(), tint, 0);
}

int32_t copyBlendBufferTrace(int32_t x, int32_t y, int32_t tint) noexcept {
    return copyFromLayer(pictureLayerAt(kTraceSlot), x, y, tint, 0);
}

void filterBlendBuffer(int32_t filter, int32_t amount) noexcept {
    uint16_t* blend = usableBlendBuffer();
    if (!blend) return;
    // Amount 10 gives 6553. The signed type lets negative amounts compare correctly: the floor
    // then changes nothing and the ceiling raises each colour channel.
    const int64_t t = static_cast<int64_t>(static_cast<double>(amount) * 655.35);
    const int64_t size = brushState().size;
    const int64_t limit = pictureState().dabLimit;
    for (int64_t r = 0; r < size; ++r) {
        uint16_t* px = blend + blendIndex(r, 0, limit);
        for (int64_t c = 0; c < size; ++c, px += 4) {
            switch (filter) {
            case kFilterGrey: {
                const uint16_t g = static_cast<uint16_t>(blend::lightness(px[0], px[1], px[2]));
                px[0] = px[1] = px[2] = g;
                break;
            }
            case kFilterInvert:
                for (int k = 0; k < 3; ++k)
                    px[k] = static_cast<uint16_t>(65535 - px[k]);
                break;
            case kFilterFloor:
                for (int k = 0; k < 3; ++k)
                    if (px[k] < t) px[k] = 0;
                break;
            case kFilterCeiling:
                for (int k = 0; k < 3; ++k)
                    if (px[k] > t) px[k] = 65280;
                break;
            default:
                // An unknown filter leaves at the first pixel, before anything is changed.
                return;
            }
        }
    }
}

} // namespace cvx::brush
