// Whole-picture transforms: every layer from slot 1 up to the top layer index is resized,
// cropped, turned or mirrored on the 8-bit values its channels' high bytes carry, in one
// pass from its block into the new one (mirrors in place), rows in bands across the worker
// pool; results have low bytes 0. Layers change size; the picture's recorded size does not
// (the host follows with a new size). Published header of imageops/.
#pragma once

#include <cstdint>

namespace cvx::imageops {

// Each body runs inside its export's guard; none needs working images beside the new
// blocks, and the mirrors allocate nothing. A layer whose size differs from the
// picture's is skipped. A layer's new block is allocated before its old one is released;
// when that fails the layer stays as it was, `failureText` becomes the last error and the
// other layers go on. Transformed layers carry all four channels, whatever their alpha lock.

// Resizes to width x height (each 1..10000) by the method named exactly `method` (a row of
// platform::imaging::kResizeMethods); an
// unknown or null name, or a size out of range, changes nothing.
void resizePicture(int32_t width, int32_t height, const char* method, const char* failureText);
// Crops to the rectangle [left, right) x [top, bottom), which must lie inside the picture
// and hold at least one pixel; anything else changes nothing.
void cropPicture(int32_t left, int32_t top, int32_t right, int32_t bottom, const char* failureText);
// Quarter turns: counter-clockwise (left) or clockwise (right).
void rotatePictureLeft(const char* failureText);
void rotatePictureRight(const char* failureText);
// Mirrors in place; layers keep their blocks.
void flipPictureHorizontal();
void flipPictureVertical();

// Name of row `index` of the resize method table, for hosts that list it; nullptr past the end.
const char* resizeMethodName(int32_t index) noexcept;

} // namespace cvx::imageops
