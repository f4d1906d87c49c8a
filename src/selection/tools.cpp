/*
 * Changes the 16-bit selection mask in the shared engine state by two routes. The ellipse and
 * rectangle copy the mask into a temporary RGB24 picture, draw on that and load it back; a failed
 * draw leaves the mask alone. The wand takes an RGBA32 copy of the current layer and passes either
 * that copy or a plane of marks to the mask builders.
 */
#include "selection/tools.h"

#include <algorithm>
#include <memory>
#include <new>

#include "base/tool_arguments.h"
#include "engine/picture.h"
#include "engine/state.h"
#include "engine/transfer.h"
#include "platform/imaging/drawing.h"
#include "selection/mask.h"
#include "selection/mask_ops.h"

namespace cvx::selection {
namespace {

using platform::OwnedImage;

bool maskPresent() noexcept {
    const Buffer<uint16_t>& m = state().selection.mask;
    // A mask counts only when it holds one value per picture pixel; a buffer of another size is
    // treated as no mask.
    return pictureExists() && !m.empty() && m.size() == pictureArea();
}

// The mask as a picture-sized RGB24 grey picture; empty without a picture or mask.
OwnedImage maskPicture() {
    if (!maskPresent()) return {};
    const PictureState& p = state().picture;
    OwnedImage img = OwnedImage::allocate(p.width, p.height, 3);
    // Callers take an empty image to mean there is no mask, so a failed allocation has to throw
    // instead.
    if (img.empty()) throw std::bad_alloc();
    saveMask(img.data(), p.width * 3);
    return img;
}

void loadMaskPicture(const OwnedImage& img) noexcept {
    const PictureState& p = state().picture;
    loadMask(img.data(), p.width * 3, p.width, p.height);
}

uint32_t grey(int32_t level) noexcept {
    const uint32_t L = static_cast<uint32_t>(toolLevel(level));
    // Level 50 gives L = 127 and the colour 0x7F7F7F; with equal bytes the channel order does not
    // matter.
    return L | L << 8 | L << 16;
}

} // namespace

int32_t toolLevel(int32_t level) noexcept {
    // The inner clamp bounds the product before the cast: 50 gives 127.95, cut to 127, and 100
    // gives 255.9, cut to 255.
    return std::clamp(static_cast<int32_t>(std::clamp(level, 0, 100) * 2.559), 0, 255);
}

void maskEllipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level) {
    OwnedImage img = maskPicture();
    if (img.empty()) return;
    // The difference of two int32_t corners can need 64 bits, while its half fits 32 again. From
    // 10 to 21 the radius is 11 / 2 = 5 and the centre 10 + 5 = 15.
    const int64_t rx = (int64_t{std::max(x0, x1)} - std::min(x0, x1)) / 2;
    const int64_t ry = (int64_t{std::max(y0, y1)} - std::min(y0, y1)) / 2;
    if (platform::drawEllipseOnImage(
            img.view(), grey(level), static_cast<int32_t>(std::min(x0, x1) + rx),
            static_cast<int32_t>(std::min(y0, y1) + ry), static_cast<int32_t>(rx),
            static_cast<int32_t>(ry), 1, 1.0, 0, 0, 2))
        loadMaskPicture(img);
}

void maskRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level) {
    OwnedImage img = maskPicture();
    if (img.empty()) return;
    if (platform::fillTransparentRectOnImage(img.view(), std::min(x0, x1), std::min(y0, y1),
                                             std::max(x0, x1), std::max(y0, y1), grey(level), 1.0,
                                             0))
        loadMaskPicture(img);
}

void maskWand(int32_t x, int32_t y, int32_t percent, int32_t level, const char* mode,
              uint32_t clicked) {
    const bool nonContiguous = args::is(mode, "Non-Contiguous");
    const bool contiguous = args::is(mode, "Contiguous");
    const bool colourRange = args::is(mode, "Color Range");
    const bool luminance = args::is(mode, "Luminance Range");
    const bool hue = args::is(mode, "Hue Range");
    if (!nonContiguous && !contiguous && !colourRange && !luminance && !hue) return;
    const PictureState& p = state().picture;
    // The point has to lie in the picture in every mode, although only Contiguous uses it, as the
    // start of the fill.
    if (!maskPresent() || x < 0 || y < 0 || x >= p.width || y >= p.height) return;
    if (!currentPictureLayer()) return;
    OwnedImage img = OwnedImage::allocate(p.width, p.height, 4);
    if (img.empty()) throw std::bad_alloc();
    // Any result other than the picture's height ends the call before the mask is touched.
    if (getRGBA32Layer(img.data(), p.width * 4, p.currentNumber) != p.height) return;
    const int32_t L = toolLevel(level);
    const int32_t r = clicked & 0xFF, g = (clicked >> 8) & 0xFF, b = (clicked >> 16) & 0xFF;
    const int32_t pc = std::clamp(percent, 0, 100);
    if (colourRange) return createMaskFromColorRange(img.data(), r, g, b, pc, L);
    if (luminance) return createMaskFromLuminanceRange(img.data(), r, g, b, pc, L);
    if (hue) return createMaskFromHueRange(img.data(), r, g, b, pc, L);
    // The distance modes mark their area in a plane of their own, so the marker needs no
    // spare colour and a picture holding every colour is selected the same way.
    const std::size_t n = pictureArea();
    // The marks start uninitialised, so they are read only after the matcher or the fill reports
    // success.
    std::unique_ptr<uint8_t[]> marks(new (std::nothrow) uint8_t[n]);
    if (!marks) throw std::bad_alloc();
    const uint32_t T = args::colourTolerance(pc);
    const bool ok = nonContiguous ? platform::colorMatchMarks(img.view(), clicked, T, marks.get())
                                  : platform::floodFillMarks(img.view(), x, y, T, marks.get());
    if (ok) createMaskFromMarks(marks.get(), L);
}

} // namespace cvx::selection
