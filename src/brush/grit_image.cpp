/*
 * Turns pictures into brush shapes: grit patterns cut from random places of a grey image, and a
 * dab mask made from an image resampled to the brush size. The path functions decode a file to
 * RGBA and hand it to the RGBA functions, which write straight into the shared brush state. Grit
 * and mask rows are spaced by the picture's dab limit, not by the brush size. Each result is
 * prepared in temporary images first, so an early failure leaves the old patterns or mask
 * standing.
 */
#include "brush/grit_image.h"

#include <cstring>

#include "brush/random.h"
#include "brush/settings.h"
#include "brush/tool.h"
#include "engine/state.h"
#include "platform/imaging/codecs.h"
#include "platform/imaging/grey.h"
#include "platform/imaging/imaging.h"
#include "platform/script/rotate_effect.h"
#include "platform/script/script.h"

namespace cvx::brush {
namespace {

using platform::ConstImageView;
using platform::ImageView;
using platform::OwnedImage;

bool isRGBA(const ConstImageView& v) noexcept {
    return platform::validImage(v) && v.bytesPerPixel == 4;
}

} // namespace

Resamplers platformResamplers() noexcept {
    return {platform::imaging::decimateImage, platform::imaging::resizeImage};
}

void gritFromRGBA(const ConstImageView& rgba) noexcept {
    BrushState& b = brushState();
    const int32_t w = state().picture.dabLimit;
    if (!isRGBA(rgba) || w < 1) return;
    // The sum is taken in 64 bits so that a huge size cannot overflow before it is compared with
    // the image.
    const int64_t span = static_cast<int64_t>(b.size) + kGritMargin;
    // The window must fit at some offset both ways; otherwise the patterns stay as they are.
    if (rgba.width <= span || rgba.height <= span) return;
    OwnedImage grey = OwnedImage::allocate(rgba.width, rgba.height, 1);
    if (grey.empty() || !platform::imaging::imageToGrayScale8Bit(rgba, grey.view())) return;

    // Both ranges are at least 1 after the test above, so the remainders below never divide by
    // zero. With width 100 and span 65 the range is 35, dx is 0..34 and the window ends at column
    // 98 at the latest.
    const uint32_t xRange = static_cast<uint32_t>(rgba.width - span);
    const uint32_t yRange = static_cast<uint32_t>(rgba.height - span);
    const int32_t side = static_cast<int32_t>(span);
    for (int k = 0; k < kGritPatterns; ++k) {
        auto& pattern = b.grit[static_cast<std::size_t>(k)];
        // Bytes the window does not cover stay 255, which the plain dab rows skip at any density
        // below 255.
        std::memset(pattern.data(), 0xFF, pattern.bytes());
        // The column is drawn before the row; swapping the two would pick other windows from the
        // same random sequence.
        const uint32_t dx = static_cast<uint32_t>(drawRandom()) % xRange;
        const uint32_t dy = static_cast<uint32_t>(drawRandom()) % yRange;
        const ConstImageView window(grey.data() + static_cast<std::size_t>(dy) * grey.stride() + dx,
                                    side, side, 1, grey.stride());
        const ImageView target{pattern.data(), w, w, 1, w};
        platform::imaging::overlayImage(target, window, 0, 0, 1.0,
                                        platform::imaging::kOverlayReplace);
    }
    // The last pattern filled is the current one.
    b.currentGrit = GritPosition{kGritPatterns - 1, 0, 0};
    b.drawingLength = b.gritLength;
}

bool maskFromRGBA(const ConstImageView& rgba, int32_t effectValue,
                  const Resamplers& resample) noexcept {
    BrushState& b = brushState();
    const int32_t size = b.size;
    const std::size_t w = static_cast<std::size_t>(state().picture.dabLimit);
    if (!isRGBA(rgba) || size < 1) return false;
    OwnedImage square = OwnedImage::allocate(size, size, 4);
    OwnedImage grey = OwnedImage::allocate(size, size, 1);
    if (square.empty() || grey.empty()) return false;

    // An image exactly as wide as the brush goes to `grow`. An empty resampler counts as a failed
    // one.
    const Resampler r = size < rgba.width ? resample.shrink : resample.grow;
    if (!r || !r(rgba, square.view())) {
        b.drawingLength = b.gritLength;
        return false;
    }
    {
        namespace script = platform::script;
        script::ScriptSession session;
        // The turn is optional: without a session or the effect, the mask is made from the
        // unturned square.
        if (session && script::addEffect(script::kRotateEffect, 1)) {
            script::setEffectValue(0, 3, effectValue);
            script::setEffectValue(0, 4, 100);
            script::executeScriptOnImage(square.data(), size, size);
        }
    }
    if (!platform::imaging::imageToGrayScale8Bit(square.view(), grey.view())) return false;
    for (int32_t r0 = 0; r0 < size; ++r0) {
        const uint8_t* g = grey.view().row(r0);
        // The mask is written only from here on, so every false return above leaves it untouched.
        uint16_t* m = b.dabMask.data() + static_cast<std::size_t>(r0) * w;
        // Grey 0..255 becomes 0..65280 before the opacity: grey 200 at opacity 0.5 passes 25600 to
        // maskValue.
        for (int32_t c = 0; c < size; ++c)
            m[c] = maskValue(static_cast<float>(static_cast<int32_t>(g[c]) * 256) * b.opacity);
    }
    b.drawingLength = b.gritLength;
    return true;
}

namespace {

// The file as an RGBA32 image; empty when it cannot be opened or read.
OwnedImage readFile(const char* path) noexcept {
    platform::ImageSource source;
    if (!path || !source.openFile(path)) return {};
    // Decoding must come before the close, since it reads the bytes held by the source.
    OwnedImage image = platform::readImageToRGBA(source.bytes());
    source.close();
    return image;
}

} // namespace

void gritFromImage(const char* path) noexcept {
    const OwnedImage image = readFile(path);
    if (!image.empty()) gritFromRGBA(image.view());
}

bool maskFromImage(const char* path, int32_t effectValue) noexcept {
    const OwnedImage image = readFile(path);
    return !image.empty() && maskFromRGBA(image.view(), effectValue, platformResamplers());
}

} // namespace cvx::brush
