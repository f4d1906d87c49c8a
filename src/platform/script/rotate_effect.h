// Script effect 51, "Rotate": turns a 32-bit image about its centre, in place.
//
// Value 3 is the angle in degrees (positive turns clockwise on screen), value 4 the zoom in
// percent (100 = unscaled; 0 or less counts as 100). Each pixel takes the bilinear sample of
// the source point that lands on it; points outside the source give transparent black
// (0, 0, 0, 0). A whole number of full turns at zoom 100 leaves the image unchanged.
#pragma once

#include "platform/script/script.h"

namespace cvx::platform::script {

inline constexpr int32_t kRotateEffect = 51;

bool rotateEffect(uint8_t* bgra, int32_t width, int32_t height,
                  const EffectValues& values) noexcept;

} // namespace cvx::platform::script
