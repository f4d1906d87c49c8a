// Fills, shapes, text, gradients, pan and push warp on the current layer. Fills, shapes,
// text and gradients take a picture-sized current layer into their own RGBA32 image (never
// the host's work buffers), change it through the imaging or effects component and load it
// back weighted by the selection and the texture; pan and warp work on the host's 32-bit
// source and destination buffers. None records undo. Without a picture, a picture-sized
// current layer or the memory for a temporary, nothing changes. Colour arguments use their
// low 8 bits; percentages are clamped to 0..100. Published header of imageops/.
#pragma once

#include <cstdint>

#include "platform/imaging/image.h"

namespace cvx::imageops {

// No colour is absent: findUnusedColor's answer for an image holding all 2^24 colours.
inline constexpr int32_t kNoUnusedColor = -1;

// The lowest packed colour (red in bits 0-7, green 8-15, blue 16-23) that no pixel of an
// RGBA32 image has (alpha ignored), or kNoUnusedColor. One pass finds the free reds with
// green = blue = 0; only when all are taken does a second pass fill a 2^24-bit table.
int32_t findUnusedColor(const platform::ConstImageView& image) noexcept;

// The fills, shapes and gradients return true when they drew into the layer.
// Fill modes "Replace", "Replace to Alpha", "Flood", "Flood to Alpha" (exact texts; others and
// NULL change nothing) from the clicked colour `clicked` (red in bits 0-7), which the caller
// samples, within the colour tolerance of `percent` (`args::colourTolerance`,
// base/tool_arguments.h). Points outside the picture (negative ones included) change nothing.
bool floodFill(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t percent,
               const char* mode, uint32_t clicked);
bool rectangle(int32_t red, int32_t green, int32_t blue, int32_t x0, int32_t y0, int32_t x1,
               int32_t y1, int32_t percent);
bool ellipse(int32_t blue, int32_t green, int32_t red, int32_t x0, int32_t y0, int32_t x1,
             int32_t y1, int32_t percent);
// Throws when a temporary cannot be had or no font can be loaded (the export's guard
// reports it); the layer is then unchanged.
void text(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t s1, int32_t s2,
          const char* text);
// `colours`: 12 values, red, green, blue of colours 1 to 4; n from 0 to 4.
bool gradient(const int32_t colours[12], int32_t n, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
              const char* kind);
void pan(int32_t dx, int32_t dy, int32_t mode, int32_t f0, int32_t f1, int32_t f2, int32_t f3);
void warpPointToPoint(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

} // namespace cvx::imageops
