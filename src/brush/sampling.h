// Colour samplers: single pixels of the current layer, any layer, the back buffer or the
// trace layer, read without changing anything. Published header of brush/ for the exports
// and the tools that read a clicked colour.
#pragma once

#include <cstdint>

namespace cvx::brush {

// Channel 0..3 (R, G, B, A) of the current layer's pixel (x, y); 0 outside the picture or
// without a picture-sized current layer.
int32_t channelAt(int32_t x, int32_t y, int channel) noexcept;

// Sampled colour of a picture-sized RGBA64 buffer (row stride picture width x 8 bytes, any
// alignment) at (x, y), clamped to the picture: (hiR << 16) | (hiG << 8) | hiB of the high
// bytes, or -1 when the alpha is below 256. 0 for a null buffer or a picture without pixels.
int32_t colorAt(int32_t x, int32_t y, const void* pixels) noexcept;
// The same of the current layer, layer 0..63, the back buffer and the trace layer (layer 0);
// 0 where the source is missing, empty or not of picture size.
int32_t colorAtSurface(int32_t x, int32_t y) noexcept;
int32_t colorAtLayer(int32_t x, int32_t y, int32_t layer) noexcept;
int32_t colorAtUnderLayer(int32_t x, int32_t y) noexcept;
int32_t colorAtTrace(int32_t x, int32_t y) noexcept;
// The back buffer's colour while an undo is possible, else 0.
int32_t colorAtHistory(int32_t x, int32_t y) noexcept;

} // namespace cvx::brush
