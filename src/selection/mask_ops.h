// Whole-mask operations: conversions between the selection mask, host buffers and the
// current layer, colour-based selections and the masked clear to transparency. Published
// header of selection/ (the flags and the plain clear are in mask.h).
//
// RGBA32 image arguments are picture-sized with rows of picture width x 4 bytes; RGB24
// buffers have 3 bytes a pixel and a signed stride. Without a picture (or a mask), with a
// null buffer, or without a current layer of the picture's size where one is read or
// written, an operation does nothing.
#pragma once

#include <cstdint>

namespace cvx::selection {

// Every mask value v becomes 0xFFFF - v.
void invertMask() noexcept;
// Each RGB24 pixel's three bytes become the grey level 255 - (v >> 8).
void saveMask(uint8_t* dst, int32_t stride) noexcept;
// The top-left width x height of the mask (limited to the picture) take the mask value of the
// grey level ((r + g + b) / 3) x 256 of an RGB24 source.
void loadMask(const uint8_t* src, int32_t stride, int32_t width, int32_t height) noexcept;

// The current layer's colour becomes the grey level min(0xFFFF - v, 0xFF00), alpha opaque.
void createImageFromMask() noexcept;
// The current layer's alpha becomes v.
void createAlphaFromMask() noexcept;
// v becomes the mask value of the current layer's average colour (16-bit scale).
void createMaskFromImage() noexcept;
// v becomes the current layer's alpha.
void createMaskFromAlpha() noexcept;

// v becomes `value` (low 16 bits) wherever any byte of the two RGBA32 images differs.
void createMaskFromDiff(const uint8_t* a, const uint8_t* b, int32_t value) noexcept;
// Pixels whose colour passes the test take the selection value of t; the rest keep v.
void createMaskFromColor(const uint8_t* image, int32_t red, int32_t green, int32_t blue,
                         int32_t t) noexcept;
// Pixels whose byte in `marks` (one a pixel, picture-sized) is nonzero take the selection
// value of t; the rest keep v.
void createMaskFromMarks(const uint8_t* marks, int32_t t) noexcept;
// Each channel within tolerance x 2.56 of the reference.
void createMaskFromColorRange(const uint8_t* image, int32_t red, int32_t green, int32_t blue,
                              int32_t tolerance, int32_t t) noexcept;
// Average of the three channels within tolerance x 2.56 of the reference's.
void createMaskFromLuminanceRange(const uint8_t* image, int32_t red, int32_t green, int32_t blue,
                                  int32_t tolerance, int32_t t) noexcept;
// Hue within tolerance x 1.8 degrees of the reference's, without wrapping at 360; a grey
// pixel or a grey reference always passes.
void createMaskFromHueRange(const uint8_t* image, int32_t red, int32_t green, int32_t blue,
                            int32_t tolerance, int32_t t) noexcept;

// Each alpha byte a of a picture-sized RGBA32 image becomes (a x (v >> 8)) >> 8.
void applyMaskToAlpha(uint8_t* image) noexcept;
// RGBA32 (rows width x 4) to RGB24 (rows width x 3): three bytes of the alpha. Needs no picture.
void rgbAlphaToRGB(uint8_t* dst, int32_t width, int32_t height, const uint8_t* src) noexcept;
// RGB24 to the alpha of an RGBA32 image: (r + g + b) / 3; its colour bytes stay.
void rgbToRGBAlpha(uint8_t* dst, int32_t width, int32_t height, const uint8_t* src) noexcept;

// Clears the selected part of the current layer (8-bit arguments). With the mask disabled the
// whole layer takes the colour. On the background layer the colour is loaded weighted by the
// selection; on other layers selected pixels lose alpha by their weight and those left below
// 256 take the colour (r, g, b) x 257 with alpha 0. Protected pixels (v = 0) never change.
void clearMaskedAlpha(int32_t red, int32_t green, int32_t blue, int32_t alpha) noexcept;

} // namespace cvx::selection
