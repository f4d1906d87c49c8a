/*
 * Keeps a 16-bit RGBA brush picture in the shared brush resources, together with a second copy at
 * the current brush size. Filling, copying from the blend buffer and loading a file all obtain
 * fresh pixels from newImageBrush and then write every value. The sized copy does not follow those
 * changes by itself; it is rebuilt whenever sizing runs, which copyFromImageBrush does before it
 * mixes the copy into the blend buffer.
 */
#include "brush/image_brush.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/error_texts.h"
#include "base/last_error.h"
#include "brush/blend_buffer.h"
#include "brush/settings.h"
#include "engine/picture.h"
#include "io/files.h"
#include "platform/imaging/codecs.h"
#include "platform/imaging/imaging.h"

namespace cvx::brush {
namespace {

// Replaces the image brush by width x height pixels left unwritten, for the caller to write
// every value; throws std::bad_alloc with no brush left when they cannot be had.
uint16_t* newImageBrush(int32_t width, int32_t height) {
    BrushResources& r = brushResources();
    // The sides go to zero first and are set again only after the allocation succeeds, so a throw
    // cannot leave sides that describe pixels no longer there.
    r.imageBrushWidth = r.imageBrushHeight = 0;
    if (!r.imageBrush.allocateUninitialised(area(width, height) * 4)) throw std::bad_alloc();
    r.imageBrushWidth = width;
    r.imageBrushHeight = height;
    return r.imageBrush.data();
}

// Pixels and side are cleared together: a side of 0 goes with an empty buffer, and
// sizeImageBrushWith relies on that pairing to know when to allocate.
void dropSizedBrush() noexcept {
    brushResources().sizedBrush.reset();
    brushResources().sizedSide = 0;
}

// The largest image a file may give: the dab size limit, or the largest brush size while no
// picture exists.
int32_t imageBrushLimit() noexcept {
    return pictureState().exists ? pictureState().dabLimit : kScaleTableSize;
}

} // namespace

void sizeImageBrush() noexcept {
    sizeImageBrushWith(platform::imaging::decimateImage, platform::imaging::simpleResampleImage);
}

void sizeImageBrushWith(platform::imaging::Resampler shrink,
                        platform::imaging::Resampler enlarge) noexcept {
    BrushResources& r = brushResources();
    const int32_t size = brushState().size;
    if (r.imageBrush.empty() || size < 1) {
        dropSizedBrush();
        return;
    }
    // A buffer of the right side is reused. Its contents are still rewritten below, because the
    // image brush may have changed since the last sizing.
    if (r.sizedSide != size) dropSizedBrush();
    if (r.sizedBrush.empty()) {
        if (!r.sizedBrush.allocateUninitialised(area(size, size) * 4)) {
            setLastError(err::SizeImageBrush);
            return;
        }
        r.sizedSide = size;
    }
    const int32_t w = r.imageBrushWidth, h = r.imageBrushHeight;
    if (w == size && h == size) {
        std::memcpy(r.sizedBrush.data(), r.imageBrush.data(), r.sizedBrush.bytes());
        return;
    }
    // Shrink or enlarge is chosen by the width alone.
    const platform::ConstImageView src(reinterpret_cast<const uint8_t*>(r.imageBrush.data()), w, h,
                                       8, static_cast<std::ptrdiff_t>(w) * 8);
    const platform::ImageView dst{reinterpret_cast<uint8_t*>(r.sizedBrush.data()), size, size, 8,
                                  static_cast<std::ptrdiff_t>(size) * 8};
    // A 300 x 100 brush at size 200 goes through `shrink` although its height grows.
    const bool ok = size < w ? shrink(src, dst) : enlarge(src, dst);
    // A failed resample may have written part of the pixels, so the whole sized brush is dropped.
    if (!ok) dropSizedBrush();
}

int32_t fillImageBrush(int32_t r, int32_t g, int32_t b) {
    const int32_t size = brushState().size;
    if (size < 1) return 0;
    uint16_t* px = newImageBrush(size, size);
    // Multiplying by 257 spreads 0..255 over the full 0..65535: 128 gives 32896 and 255 gives
    // 65535. Only the low byte counts, so 256 acts as 0.
    const uint16_t colour[4] = {static_cast<uint16_t>((r & 0xFF) * 257),
                                static_cast<uint16_t>((g & 0xFF) * 257),
                                static_cast<uint16_t>((b & 0xFF) * 257), 65535};
    for (std::size_t i = 0, n = area(size, size); i < n; ++i, px += 4)
        std::memcpy(px, colour, sizeof colour);
    return 1;
}

int32_t colorImageBrush(int32_t r, int32_t g, int32_t b) {
    BrushResources& res = brushResources();
    // Without a brush the new one is opaque and all of it takes the colour: a fill.
    if (res.imageBrush.empty()) return fillImageBrush(r, g, b) ? res.imageBrushHeight : 0;
    const uint16_t cr = static_cast<uint16_t>((r & 0xFF) * 257);
    const uint16_t cg = static_cast<uint16_t>((g & 0xFF) * 257);
    const uint16_t cb = static_cast<uint16_t>((b & 0xFF) * 257);
    uint16_t* px = res.imageBrush.data();
    // The buffer size counts 16-bit values, four to a pixel. The fourth is skipped, so the brush
    // keeps its shape.
    for (std::size_t i = 0, n = res.imageBrush.size() / 4; i < n; ++i, px += 4) {
        px[0] = cr;
        px[1] = cg;
        px[2] = cb;
    }
    return res.imageBrushHeight;
}

void copyToImageBrush() {
    const uint16_t* blend = usableBlendBuffer();
    if (!blend) return;
    const int32_t size = brushState().size;
    const std::size_t limit = static_cast<std::size_t>(pictureState().dabLimit);
    uint16_t* px = newImageBrush(size, size);
    // Brush rows are packed, while blend buffer rows lie a dab limit apart. With size 40 and limit
    // 500, row y starts at value y * 160 in the brush and y * 2000 in the blend buffer.
    const std::size_t row = static_cast<std::size_t>(size) * 4;
    for (int32_t y = 0; y < size; ++y)
        std::memcpy(px + y * row, blend + y * limit * 4, row * sizeof(uint16_t));
}

int32_t copyFromImageBrush(int32_t keepPercent) noexcept {
    const int32_t d = static_cast<int32_t>(std::clamp(keepPercent, 0, 100) * 2.55);
    sizeImageBrush();
    BrushResources& r = brushResources();
    uint16_t* blend = usableBlendBuffer();
    const int32_t side = r.sizedSide;
    // A failed sizing leaves no sized pixels; the blend buffer is then not touched.
    if (!blend || r.sizedBrush.empty() || side != brushState().size) return 0;
    const std::size_t limit = static_cast<std::size_t>(pictureState().dabLimit);
    const uint32_t keep = static_cast<uint32_t>(d), take = 255 - keep;
    for (int32_t y = 0; y < side; ++y) {
        const uint16_t* s = r.sizedBrush.data() + static_cast<std::size_t>(y) * side * 4;
        uint16_t* t = blend + y * limit * 4;
        // The copy is more than a shortcut: the formula below with d = 0 would multiply by 255 /
        // 256 and lower every value a little.
        if (d == 0) {
            std::memcpy(t, s, static_cast<std::size_t>(side) * 4 * sizeof(uint16_t));
            continue;
        }
        // All four channels are mixed, alpha included. At 50 percent d is 127, so blend 40000 and
        // brush 20000 give (40000 * 127 + 20000 * 128) >> 8 = 29843. The weights add up to 255
        // against a division by 256, so 65535 over 65535 gives 65279.
        for (int32_t i = 0; i < side * 4; ++i)
            t[i] = static_cast<uint16_t>((t[i] * keep + s[i] * take) >> 8);
    }
    return side;
}

void loadImageBrush(const char* path) {
    const int32_t limit = imageBrushLimit();
    if (!path || limit < 1) return;
    platform::ReadLimits limits;
    // This caps the pixel count only. Under a limit of 999 a 2000 x 100 image passes with 200000
    // of 998001 pixels, so the sides are tested again after decoding.
    limits.maxPixels = std::min<uint64_t>(limits.maxPixels, static_cast<uint64_t>(limit) * limit);
    const platform::OwnedImage image = platform::readImageFileToRGBA(path, limits);
    if (image.empty() || image.width() > limit || image.height() > limit) return;
    // The old brush is given up only here, once the new image is known to fit.
    uint16_t* px = newImageBrush(image.width(), image.height());
    const uint8_t* bytes = image.data();
    // The shift takes 255 to 65280, not 65535. Saving shifts back by 8, so bytes loaded from a
    // file come out unchanged.
    for (std::size_t i = 0, n = area(image.width(), image.height()) * 4; i < n; ++i)
        px[i] = static_cast<uint16_t>(bytes[i] << 8);
}

void saveImageBrush(const char* path) {
    const BrushResources& r = brushResources();
    if (r.imageBrush.empty()) return;
    const std::size_t n = r.imageBrush.size();
    Buffer<uint8_t> bytes;
    bytes.allocateOrThrow(n);
    // The high byte also restores colours made by the multiplication with 257: 32896 >> 8 is 128
    // again.
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(r.imageBrush[i] >> 8);
    if (!io::writeToFile(bytes.data(), r.imageBrushWidth, r.imageBrushHeight, path, ".png", 72,
                         true))
        setLastError(err::SaveImageBrush);
}

} // namespace cvx::brush
