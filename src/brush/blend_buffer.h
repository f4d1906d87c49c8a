// The blend buffer: the brush's paint load, a dab-limit square of RGBA64 pixels (row stride
// dab limit x 4 values) of which the top-left size x size part is used. Filled from a
// picture-sized source around a point, tinted towards the primary colour; filtered in place.
// Published header of brush/ for the exports and other folders.
#pragma once

#include <cstdint>

namespace cvx::brush {

// The blend buffer when its used part can be exchanged: a picture exists, the brush size is
// 1..dab limit and the buffer holds dab limit^2 pixels; nullptr otherwise.
uint16_t* usableBlendBuffer() noexcept;

// Fills the used part from `source` (picture-sized RGBA64 bytes, row stride picture width x 8,
// any alignment) around picture pixel (x, y): tint strength s (clamped to 0..256) mixes in
// the primary colour, parts outside the picture get alpha 65535 (opaque, low byte set) or 0.
// 1 when the blend buffer was written; 0 with nothing changed when the blend strength is 0,
// the source is null or the blend buffer is not usable.
int32_t copyBlendBuffer(int32_t x, int32_t y, const void* source, int32_t tint,
                        int32_t opaque) noexcept;
// The same from the current layer, layer 0..63, the back buffer and the trace layer (layer
// 0); a missing, empty or not picture-sized source gives 0. Only the first takes `opaque`.
int32_t copyBlendBufferSurface(int32_t x, int32_t y, int32_t tint, int32_t opaque) noexcept;
int32_t copyBlendBufferLayer(int32_t layer, int32_t x, int32_t y, int32_t tint) noexcept;
int32_t copyBlendBufferHistory(int32_t x, int32_t y, int32_t tint) noexcept;
int32_t copyBlendBufferTrace(int32_t x, int32_t y, int32_t tint) noexcept;

// Blend-buffer filters; alpha is never changed.
enum Filter : int32_t {
    kFilterGrey = 289,    // R = G = B = (R + G + B) / 3
    kFilterInvert = 290,  // each channel c becomes 65535 - c
    kFilterFloor = 291,   // channels below t become 0
    kFilterCeiling = 292, // channels above t become 65280
};
// Applies `filter` with t = trunc(amount x 655.35) to the used part; other numbers, or a
// blend buffer that is not usable, change nothing.
void filterBlendBuffer(int32_t filter, int32_t amount) noexcept;

} // namespace cvx::brush
