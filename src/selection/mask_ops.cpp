/*
 * Moves data between the selection mask, the current layer and caller buffers, and writes
 * selections from colour tests, marks or image differences. Operations on the mask fetch it from
 * the shared state through one check and do nothing unless it fits the current picture. Two
 * templates walk it in step with four-channel pixels, 16-bit ones of the layer or bytes of an
 * image, and hand each pair to a small function. The selection tests write just where they pass,
 * so successive calls build on what the mask already holds.
 */
#include "selection/mask_ops.h"

#include <algorithm>
#include <cstdlib>

#include "engine/alloc.h"
#include "engine/picture.h"
#include "engine/state.h"
#include "engine/transfer.h"
#include "selection/mask.h"
#include "selection/mask_mapping.h"

namespace cvx::selection {
namespace {

// The mask when a picture holds one of its size, else nullptr.
uint16_t* pictureMask() noexcept {
    Buffer<uint16_t>& m = state().selection.mask;
    // Callers loop up to pictureArea(), so a mask of another size is refused here; a smaller one
    // would be overrun.
    if (!pictureExists() || m.empty() || m.size() != pictureArea()) return nullptr;
    return m.data();
}

// Calls f(maskValue&, pixel*) for every pixel of the current picture-sized layer.
template <class F> void forLayerAndMask(F&& f) noexcept {
    // The mask value goes to `f` by reference, so the same walk serves functions that read the
    // mask and those that write it. Alpha is px[3].
    uint16_t* mask = pictureMask();
    LayerRecord* layer = currentPictureLayer();
    if (!mask || !layer) return;
    uint16_t* px = layer->pixels.data();
    const std::size_t n = pictureArea();
    for (std::size_t i = 0; i < n; ++i)
        f(mask[i], px + i * 4);
}

// Calls f(maskValue&, rgba*) for every pixel of a picture-sized RGBA32 image.
template <class Byte, class F> void forImageAndMask(Byte* image, F&& f) noexcept {
    uint16_t* mask = pictureMask();
    if (!mask || !image) return;
    const std::size_t n = pictureArea();
    for (std::size_t i = 0; i < n; ++i)
        f(mask[i], image + i * 4);
}

// Truncated tolerance: tolerance x factor toward zero (64 bits hold every product).
int64_t scaledTolerance(int32_t tolerance, double factor) noexcept {
    // A tolerance of 10 with factor 2.56 gives 25. A negative tolerance such as -1 gives a
    // negative limit, which no absolute difference can meet.
    return static_cast<int64_t>(tolerance * factor);
}

// Hue in degrees of 8-bit channels, single precision; false when it is undefined (grey).
bool hueOf(int32_t r8, int32_t g8, int32_t b8, float& hue) noexcept {
    const float r = static_cast<float>(r8) / 255.0f;
    const float g = static_cast<float>(g8) / 255.0f;
    const float b = static_cast<float>(b8) / 255.0f;
    const float mx = std::max({r, g, b});
    const float mn = std::min({r, g, b});
    const float d = mx - mn;
    // Exact comparison works here and below because mx and mn are copies of the channels. It also
    // keeps the divisions by d from dividing by zero.
    if (d == 0.0f) return false;
    float h;
    if (r == mx)
        h = (g - b) / d;
    else if (g == mx)
        h = 2.0f + (b - r) / d;
    else
        h = 4.0f + (r - g) / d;
    // The largest channel picks a base of 0, 2 or 4 sixths of the circle, ties going to red, then
    // green. For (0, 255, 255) green is chosen: 2 + 1 = 3, so 180 degrees.
    h *= 60.0f;
    // The red case goes negative when blue exceeds green: (255, 0, 128) gives about -30 and
    // becomes about 330.
    if (h < 0.0f) h += 360.0f;
    hue = h;
    return true;
}

} // namespace

void invertMask() noexcept {
    uint16_t* mask = pictureMask();
    if (!mask) return;
    const std::size_t n = pictureArea();
    for (std::size_t i = 0; i < n; ++i)
        mask[i] = static_cast<uint16_t>(0xFFFF - mask[i]);
}

void saveMask(uint8_t* dst, int32_t stride) noexcept {
    const uint16_t* mask = pictureMask();
    if (!mask || !dst) return;
    const PictureState& p = state().picture;
    for (int32_t y = 0; y < p.height; ++y) {
        uint8_t* d = rowAt(dst, stride, y);
        const uint16_t* m = mask + static_cast<std::size_t>(y) * p.width;
        for (int32_t x = 0; x < p.width; ++x)
            d[x * 3] = d[x * 3 + 1] = d[x * 3 + 2] = grey8FromMask(m[x]);
    }
}

void loadMask(const uint8_t* src, int32_t stride, int32_t width, int32_t height) noexcept {
    uint16_t* mask = pictureMask();
    if (!mask || !src || width <= 0 || height <= 0) return;
    const PictureState& p = state().picture;
    // A source smaller than the picture leaves the rest of the mask as it was.
    const int32_t cols = std::min(width, p.width), rows = std::min(height, p.height);
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* s = rowAt(src, stride, y);
        uint16_t* m = mask + static_cast<std::size_t>(y) * p.width;
        for (int32_t x = 0; x < cols; ++x) {
            // Grey 128 becomes level 32768 and mask value 0x7F00, which saveMask turns back into
            // 128; whole grey levels survive the round trip.
            const int32_t grey = (s[x * 3] + s[x * 3 + 1] + s[x * 3 + 2]) / 3;
            m[x] = maskValueFromGrey(grey * 256);
        }
    }
}

void createImageFromMask() noexcept {
    forLayerAndMask([](uint16_t& v, uint16_t* px) {
        px[0] = px[1] = px[2] = grey16FromMask(v);
        px[3] = 0xFFFF;
    });
}

void createAlphaFromMask() noexcept {
    forLayerAndMask([](uint16_t& v, uint16_t* px) { px[3] = v; });
}

// Not an exact inverse of createImageFromMask: mask value 0x8000 becomes grey 0x7FFF, which reads
// back as 0x7F01.
void createMaskFromImage() noexcept {
    forLayerAndMask([](uint16_t& v, uint16_t* px) {
        // G is the plain integer average of the three channels on purpose.
        v = maskValueFromGrey((int64_t{px[0]} + px[1] + px[2]) / 3);
    });
}

void createMaskFromAlpha() noexcept {
    forLayerAndMask([](uint16_t& v, uint16_t* px) { v = px[3]; });
}

void createMaskFromDiff(const uint8_t* a, const uint8_t* b, int32_t value) noexcept {
    uint16_t* mask = pictureMask();
    if (!mask || !a || !b) return;
    const uint16_t written = static_cast<uint16_t>(value);
    const std::size_t n = pictureArea();
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t *pa = a + i * 4, *pb = b + i * 4;
        // A difference in alpha alone counts too. The value is stored as given, without going
        // through selectionValue.
        if (pa[0] != pb[0] || pa[1] != pb[1] || pa[2] != pb[2] || pa[3] != pb[3]) mask[i] = written;
    }
}

void createMaskFromColor(const uint8_t* image, int32_t red, int32_t green, int32_t blue,
                         int32_t t) noexcept {
    // A transparency of 128 gives 127 x 256 = 0x7F00, a half selection.
    const uint16_t written = selectionValue(t);
    forImageAndMask(image, [&](uint16_t& v, const uint8_t* px) {
        if (px[0] == red && px[1] == green && px[2] == blue) v = written;
    });
}

void createMaskFromMarks(const uint8_t* marks, int32_t t) noexcept {
    uint16_t* mask = pictureMask();
    if (!mask || !marks) return;
    const uint16_t written = selectionValue(t);
    const std::size_t n = pictureArea();
    for (std::size_t i = 0; i < n; ++i)
        if (marks[i]) mask[i] = written;
}

void createMaskFromColorRange(const uint8_t* image, int32_t red, int32_t green, int32_t blue,
                              int32_t tolerance, int32_t t) noexcept {
    const int64_t tol = scaledTolerance(tolerance, 2.56);
    const uint16_t written = selectionValue(t);
    forImageAndMask(image, [&](uint16_t& v, const uint8_t* px) {
        // The differences are taken in 64 bits, so extreme reference values cannot overflow. With
        // tolerance 10 and red 100, red bytes from 75 to 125 pass.
        if (std::llabs(int64_t{px[0]} - red) <= tol && std::llabs(int64_t{px[1]} - green) <= tol &&
            std::llabs(int64_t{px[2]} - blue) <= tol)
            v = written;
    });
}

void createMaskFromLuminanceRange(const uint8_t* image, int32_t red, int32_t green, int32_t blue,
                                  int32_t tolerance, int32_t t) noexcept {
    const int64_t tol = scaledTolerance(tolerance, 2.56);
    const int64_t reference = (int64_t{red} + green + blue) / 3;
    const uint16_t written = selectionValue(t);
    forImageAndMask(image, [&](uint16_t& v, const uint8_t* px) {
        // The plain integer average on purpose, as for the reference.
        const int64_t l = (px[0] + px[1] + px[2]) / 3;
        if (std::llabs(l - reference) <= tol) v = written;
    });
}

void createMaskFromHueRange(const uint8_t* image, int32_t red, int32_t green, int32_t blue,
                            int32_t tolerance, int32_t t) noexcept {
    const int64_t tol = scaledTolerance(tolerance, 1.8);
    float reference = 0.0f;
    const bool referenceDefined = hueOf(red, green, blue, reference);
    const uint16_t written = selectionValue(t);
    forImageAndMask(image, [&](uint16_t& v, const uint8_t* px) {
        float hue = 0.0f;
        // Stays 0 when either hue is undefined, which is how greys pass for any tolerance that is
        // not negative.
        int64_t d = 0;
        if (referenceDefined && hueOf(px[0], px[1], px[2], hue))
            d = static_cast<int64_t>(hue - reference);
        if (std::llabs(d) <= tol) v = written;
    });
}

void applyMaskToAlpha(uint8_t* image) noexcept {
    forImageAndMask(image, [](uint16_t& v, uint8_t* px) {
        // The weight is at most 255/256, so even full selection lowers alpha 255 to 254, and
        // repeated calls lower it further.
        px[3] = static_cast<uint8_t>((px[3] * (v >> 8)) >> 8);
    });
}

void rgbAlphaToRGB(uint8_t* dst, int32_t width, int32_t height, const uint8_t* src) noexcept {
    if (!dst || !src || width <= 0 || height <= 0) return;
    // Widened before multiplying, so the pixel count cannot overflow 32 bits.
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < n; ++i)
        dst[i * 3] = dst[i * 3 + 1] = dst[i * 3 + 2] = src[i * 4 + 3];
}

void rgbToRGBAlpha(uint8_t* dst, int32_t width, int32_t height, const uint8_t* src) noexcept {
    if (!dst || !src || width <= 0 || height <= 0) return;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < n; ++i)
        dst[i * 4 + 3] = static_cast<uint8_t>((src[i * 3] + src[i * 3 + 1] + src[i * 3 + 2]) / 3);
}

void clearMaskedAlpha(int32_t red, int32_t green, int32_t blue, int32_t alpha) noexcept {
    if (!pictureMask() || !currentPictureLayer()) return;
    if (!state().selection.enabled) {
        clearLayer(red, green, blue, alpha);
        return;
    }
    const PictureState& p = state().picture;
    if (p.currentNumber == kBackgroundSlot) {
        // The colour goes in as a weighted load: selected pixels take it, partly selected
        // ones move toward it, protected ones keep every channel.
        Buffer<uint8_t> image;
        // If the temporary image cannot be had, the layer is left unchanged.
        if (!image.allocateUninitialised(pictureArea() * 4)) return;
        clearRGBA32(image.data(), p.width * 4, red, green, blue, alpha);
        loadRGBA32(image.data(), p.width * 4, 1);
        return;
    }
    // Other layers: each selected pixel keeps its colour's high bytes and loses alpha by its
    // weight; a pixel left (nearly) transparent takes the clear colour. Pixels with mask value
    // 0 are left exactly as they are.
    const bool lock = currentPictureLayer()->alphaLock != 0;
    // Multiplying by 257 repeats the byte, so 0x80 becomes 0x8080 and 255 reaches the full 0xFFFF.
    const uint16_t colour[3] = {static_cast<uint16_t>((red & 0xFF) * 257),
                                static_cast<uint16_t>((green & 0xFF) * 257),
                                static_cast<uint16_t>((blue & 0xFF) * 257)};
    forLayerAndMask([&](uint16_t& v, uint16_t* px) {
        if (v == 0) return;
        // The share of alpha that stays, in 256ths. Mask value 0x8000 gives 127, so alpha 0xFFFF
        // becomes (255 x 127) >> 8 = 126, stored as 0x7E00; full selection gives 0.
        const uint32_t keep = (0xFFFFu - v) >> 8;
        for (int c = 0; c < 3; ++c)
            px[c] = static_cast<uint16_t>(px[c] & 0xFF00);
        if (!lock) px[3] = static_cast<uint16_t>((((px[3] >> 8) * keep) >> 8) << 8);
        // Tested with the alpha lock on as well, so a locked pixel that was already nearly
        // transparent also takes the clear colour.
        if (px[3] < 256) {
            px[0] = colour[0];
            px[1] = colour[1];
            px[2] = colour[2];
            px[3] = 0;
        }
    });
}

} // namespace cvx::selection
