// Dab drawing: one dab of the current brush into the paint layer (if there is one) or the
// current layer, or, as a mask-maker dab, into the selection mask.
//
// Per dab, in this order: the dab colour (with its variation draw), the grit pattern change
// when due, the box and the undo region, then the pixels row by row (row draws for the
// variation cursors, per-pixel draws for colour variation without blending and for mix modes
// 253 and 254). A pixel is sampled through the scale table (optionally rotated), gated by the
// grit pattern and density, weakened by alpha, texture and selection, coloured, mixed by the
// mix mode, blended by its coverage, optionally written back into the blend buffer and stored
// subject to the locks. The three one-shot flags are cleared at the end.
#pragma once

#include <cstdint>

namespace cvx::brush {

// Paints one dab centred on picture pixel (x, y). Without a picture, dab buffers or (for a
// painting dab) a destination, nothing changes.
void drawDabGrit(int32_t x, int32_t y) noexcept;

namespace reference {
// The same dab with every pixel on the general per-pixel path, never the row kernels of plain
// paint: the oracle the tests hold the row kernels to (same draws, same bits).
void drawDabGrit(int32_t x, int32_t y) noexcept;
} // namespace reference

// The grit pattern change, taken by a dab when drawingLength is below 1.
void changeGritPattern() noexcept;

} // namespace cvx::brush
