// Display rendering: composites a rectangle of the picture into the host's BGR24 buffer at
// the view scale. Published header of engine/.
#pragma once

#include <cstdint>

namespace cvx {

// Draws the picture rectangle (x, y, width, height) into `buffer` (BGR24 rows `stride`
// bytes apart; pixel (i, j) of the drawn area at j * stride + 3 * i). Reads state only.
void render(uint8_t* buffer, int32_t stride, int32_t x, int32_t y, int32_t width,
            int32_t height) noexcept;

// Stores the low byte of `on` as the tracing mode and returns it.
int32_t setTracingMode(int32_t on) noexcept;

} // namespace cvx
