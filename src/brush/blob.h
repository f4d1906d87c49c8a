// Blobs and the paint layer's alpha blur. A blob pixel carries a level in its alpha above
// the blob threshold 8191; the alpha blend modes shade by it.
#pragma once

#include <cstdint>

namespace cvx::brush {

inline constexpr uint16_t kBlobThreshold = 8191;

// Makes layer 0..63 (at its own size) a blob: with L = (R + G + B) / 3 of each pixel, every
// alpha above 8191 becomes trunc(L x 0.875 + 8191); colour becomes mid-grey 32767, or with
// keepColor exactly 1 its contrast is halved towards mid-grey. An empty or invalid layer is
// left alone.
void createBlobFromImage(int32_t layer, int32_t keepColor) noexcept;

// Softens the paint layer's alpha: its high bytes are blurred (strength 100) and every pixel
// whose high byte was below 240 takes the blurred byte x 256, the others 65535. Colour is
// untouched; nothing happens without a paint layer or when the blur fails. Throws
// std::bad_alloc (nothing changed) when its two byte planes cannot be had.
void blurPaintLayerAlpha();

} // namespace cvx::brush
