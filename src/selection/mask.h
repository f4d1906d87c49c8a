// The selection mask: flags and whole-mask operations. Published header of selection/.
#pragma once

#include <cstdint>

namespace cvx::selection {

// Mask value of a grey level g on the 16-bit scale: fully selected (65535) up to 255,
// else 65280 - g, and 0 for levels above 65280.
uint16_t maskValueFromGrey(int64_t g) noexcept;

// Sets the mask enabled flag to the low byte of `flag` and returns it.
int32_t enableMask(int32_t flag) noexcept;
// Sets the mask shown flag to the low byte of `flag` and returns it.
int32_t displayMask(int32_t flag) noexcept;
// Fills the mask with the value of the grey level (red + green + blue) / 3.
void clearMask(int32_t red, int32_t green, int32_t blue) noexcept;

// Picture lifecycle steps of selection/ (picture/lifecycle.h runs them): the mask at the
// picture's size, every pixel selected, row stride width x 2 bytes, the mask enabled (throws
// std::bad_alloc when the mask cannot be had); and its release.
void allocateForPicture();
void releaseForPicture() noexcept;

} // namespace cvx::selection
