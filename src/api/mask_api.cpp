// Exports: selection mask conversions, colour selections and the masked clear.
#include "corvex/corvex.h"
#include "selection/mask_ops.h"

using namespace cvx;

extern "C" {

void CVX_InvertMask(void) noexcept {
    selection::invertMask();
}
// Only a stride describes dst, with no width or height, so the host must allocate for the extent
// saveMask writes; CVX_LoadMask states the extent of its source.
void CVX_SaveMask(uint8_t* dst, int32_t stride) noexcept {
    selection::saveMask(dst, stride);
}
void CVX_LoadMask(const uint8_t* src, int32_t stride, int32_t width, int32_t height) noexcept {
    selection::loadMask(src, stride, width, height);
}
void CVX_CreateImageFromMask(void) noexcept {
    selection::createImageFromMask();
}
void CVX_CreateAlphaFromMask(void) noexcept {
    selection::createAlphaFromMask();
}
void CVX_CreateMaskFromImage(void) noexcept {
    selection::createMaskFromImage();
}
void CVX_CreateMaskFromAlpha(void) noexcept {
    selection::createMaskFromAlpha();
}
// The two images carry no dimensions or stride, so both must have the layout createMaskFromDiff
// expects, and value goes through without a range check.
void CVX_CreateMaskFromDiff_RGBA32(const uint8_t* a, const uint8_t* b, int32_t value) noexcept {
    selection::createMaskFromDiff(a, b, value);
}
void CVX_CreateMaskFromRGBAImageColor(const uint8_t* image, int32_t red, int32_t green,
                                      int32_t blue, int32_t t) noexcept {
    selection::createMaskFromColor(image, red, green, blue, t);
}
// Tolerance comes before t in this and the two range exports below. Both are int32_t, so swapping
// them still compiles, and the export above, which has no tolerance, takes t in fifth place
// instead.
void CVX_CreateMaskFromRGBAImageColorRange(const uint8_t* image, int32_t red, int32_t green,
                                           int32_t blue, int32_t tolerance, int32_t t) noexcept {
    selection::createMaskFromColorRange(image, red, green, blue, tolerance, t);
}
void CVX_CreateMaskFromRGBAImageLuminanceRange(const uint8_t* image, int32_t red, int32_t green,
                                               int32_t blue, int32_t tolerance,
                                               int32_t t) noexcept {
    selection::createMaskFromLuminanceRange(image, red, green, blue, tolerance, t);
}
void CVX_CreateMaskFromRGBAImageHueRange(const uint8_t* image, int32_t red, int32_t green,
                                         int32_t blue, int32_t tolerance, int32_t t) noexcept {
    selection::createMaskFromHueRange(image, red, green, blue, tolerance, t);
}
void CVX_ApplyMaskToAlpha_RGBA32(uint8_t* image) noexcept {
    selection::applyMaskToAlpha(image);
}
// The destination comes first and the source last, as in CVX_RGBToRGBAlpha. With two writable
// buffers a swapped call still compiles, since const on src does not reject it.
void CVX_RGBAlphaToRGB(uint8_t* dst, int32_t width, int32_t height, const uint8_t* src) noexcept {
    selection::rgbAlphaToRGB(dst, width, height, src);
}
void CVX_RGBToRGBAlpha(uint8_t* dst, int32_t width, int32_t height, const uint8_t* src) noexcept {
    selection::rgbToRGBAlpha(dst, width, height, src);
}
// This goes to selection::clearMaskedAlpha and reports nothing, whereas CVX_ClearMasked calls
// another function, clearMasked, and returns its result.
void CVX_ClearMaskedAlpha(int32_t red, int32_t green, int32_t blue, int32_t alpha) noexcept {
    selection::clearMaskedAlpha(red, green, blue, alpha);
}

} // extern "C"
