// The selection tools: an ellipse, a rectangle and a magic wand add to the selection mask
// without clearing the rest of it. A level in percent (clamped to 0..100) sets how strongly
// the new area is selected: L = trunc(level x 2.559); 0 selects fully, 100 deselects.
// Without a picture (or mask) nothing changes. Each throws std::bad_alloc when its
// temporary cannot be had (the export's guard reports it), changing nothing.
#pragma once

#include <cstdint>

namespace cvx::selection {

// Level L of a percentage.
int32_t toolLevel(int32_t level) noexcept;

// The shapes pass the mask through an 8-bit grey picture, drawn with the grey (L, L, L), so
// every mask value loses its low byte (values of high byte 0xFF become 0xFFFF). The ellipse
// has radii (max - min) / 2 of the box (0 allowed) centred at min + radius; the rectangle
// covers [min, max) on both axes.
void maskEllipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level);
void maskRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level);

// The wand from the point (x, y) (outside the picture, negative included: nothing) of the
// current layer, whose clicked colour `clicked` (red in bits 0-7) the caller read; modes
// "Non-Contiguous", "Contiguous" (colour distance within trunc(p x 0.01 x 195075)),
// "Color Range", "Luminance Range", "Hue Range" (the range selections with tolerance p);
// selected pixels take the mask value (255 - L) x 256. Other modes and NULL change nothing;
// the layer is never changed.
void maskWand(int32_t x, int32_t y, int32_t percent, int32_t level, const char* mode,
              uint32_t clicked);

} // namespace cvx::selection
