// Drawing into 8-bit images: colour matching and replacement, flood fill, filled rectangles,
// ellipses and anti-aliased text. Colours are packed as in image.h (red in bits 0-7). A
// colour matches another within tolerance t when dr^2 + dg^2 + db^2 <= t (alpha ignored).
// Every call returns false, writing nothing, for an unusable image or argument.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/imaging/image.h"

namespace cvx::platform {

// Squared RGB distance of a pixel's first three bytes from a packed colour.
inline uint32_t colourDistance2(const uint8_t* px, uint32_t colour) noexcept {
    const int32_t dr = px[0] - static_cast<int32_t>(colour & 0xFF);
    const int32_t dg = px[1] - static_cast<int32_t>((colour >> 8) & 0xFF);
    const int32_t db = px[2] - static_cast<int32_t>((colour >> 16) & 0xFF);
    return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

// Every pixel of a 3- or 4-byte image within `tolerance` of `from` takes the red, green and
// blue of `to`; flag 2 also writes to's alpha byte (4-byte images), any other keeps alpha.
bool colorReplaceImage(const ImageView& image, uint32_t from, uint32_t to, uint32_t tolerance,
                       int32_t flag) noexcept;
// The marking form: marks[y * width + x] becomes 1 for every matching pixel, 0 elsewhere
// (`marks` holds width x height bytes); the image is not changed.
bool colorMatchMarks(const ConstImageView& image, uint32_t from, uint32_t tolerance,
                     uint8_t* marks) noexcept;

// The 4-connected region from (x, y) of pixels within `tolerance` of the seed pixel's own
// colour takes the red, green and blue of `colour` (alpha kept). `flag` and `reserved` are
// accepted for the callers' forms and select nothing else. A scanline fill with an explicit
// stack; false for a point outside the image or when its working memory cannot be had (when
// the stack cannot grow the image may be partly filled; the marking form below never writes
// the image).
bool floodFillImage(const ImageView& image, int32_t x, int32_t y, uint32_t colour, int32_t flag,
                    uint32_t tolerance, int32_t reserved) noexcept;
// The marking form: marks (width x height bytes, zeroed by the call) take 1 over the region;
// the image is not changed.
bool floodFillMarks(const ConstImageView& image, int32_t x, int32_t y, uint32_t tolerance,
                    uint8_t* marks) noexcept;

// Fills [left, right) x [top, bottom) (corners in any order, clipped) with `colour` at
// opacity o (0..1). 3-byte pixels: c = round(o C + (1 - o) c). 4-byte pixels hold
// transparency in the fourth byte (255 clear): with ad = 1 - tau / 255 and
// a = o + ad (1 - o), c = round((o C + ad (1 - o) c) / a) (kept when a = 0) and
// tau = round(255 (1 - a)).
bool fillTransparentRectOnImage(const ImageView& image, int32_t left, int32_t top, int32_t right,
                                int32_t bottom, uint32_t colour, double opacity,
                                int32_t reserved) noexcept;

// An ellipse centred on pixel (cx, cy) with radii rx, ry >= 0 (64-bit arithmetic, any int32
// values), filled with `colour` at opacity o. Mode 2: pixel (x, y) is inside when
// 4 (x - cx)^2 (2ry + 1)^2 + 4 (y - cy)^2 (2rx + 1)^2 < (2rx + 1)^2 (2ry + 1)^2, mixed as
// fillTransparentRectOnImage mixes 3-byte pixels (4-byte pixels: colour bytes only).
// Mode 4 (4-byte images): anti-aliased coverage k of the ellipse centred at
// (cx + 0.5, cy + 0.5) with radii rx + 0.5, ry + 0.5; the colour with alpha
// A = (its alpha byte / 255) o k is laid over with straight alpha, so full coverage of an
// opaque colour gives the colour and alpha 255. `filled`, r1 and r2 select nothing else.
bool drawEllipseOnImage(const ImageView& image, uint32_t colour, int32_t cx, int32_t cy, int32_t rx,
                        int32_t ry, int32_t filled, double opacity, int32_t r1, int32_t r2,
                        int32_t mode) noexcept;

// Text style bits of drawSmoothTextOnRGB's second value.
inline constexpr int32_t kTextBold = 1, kTextItalic = 2, kTextUnderline = 4, kTextStrike = 8;

// Draws UTF-8 `text` (read as Latin-1 where it is not valid UTF-8; lines break only at "\n")
// in DejaVu Sans at pixel size `size` (clamped to 1..1000) with the style bits `style`,
// its layout's top-left at (x, y), on an RGB24 image, clipped to the rectangle
// x, y, width, height and the image. A glyph coverage a mixes each byte as
// (a C + (255 - a) c + 127) / 255. `quality`, r1 and r2 select nothing else. An empty text
// draws nothing and succeeds; false only when no font can be loaded or memory runs out.
bool drawSmoothTextOnRGB(const ImageView& image, const char* text, int32_t size, int32_t style,
                         int32_t quality, int32_t x, int32_t y, int32_t width, int32_t height,
                         int32_t r1, int32_t r2, uint32_t colour) noexcept;

namespace detail {

// Rounds to nearest and clamps to 0..255: the byte every mix of the drawing calls stores.
inline uint8_t roundByte(double v) noexcept {
    return static_cast<uint8_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
}

// drawEllipseOnImage's anti-aliased mode on a 4-byte image (smooth_drawing.cpp).
bool drawEllipseCoverage(const ImageView& image, uint32_t colour, int32_t cx, int32_t cy,
                         int32_t rx, int32_t ry, double opacity) noexcept;

} // namespace detail

} // namespace cvx::platform
