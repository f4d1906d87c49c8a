// The two script effects of the shipped charcoal script, charcoal_filter.isf.
#pragma once

#include "platform/script/script.h"

namespace cvx::platform::script {

// 60, "Invert Colour": blue, green and red become 255 - v; alpha stays.
inline constexpr int32_t kInvertColourEffect = 60;
bool invertColourEffect(uint8_t* bgra, int32_t width, int32_t height,
                        const EffectValues& values) noexcept;

// 61, "Blur And Fade": the colour box-blurred with radius value 3 (0..the larger side;
// negatives 0), edges replicated; every alpha becomes 255 - round(value 4 x 2.55), value 4
// limited to 0..100.
inline constexpr int32_t kBlurAndFadeEffect = 61;
bool blurAndFadeEffect(uint8_t* bgra, int32_t width, int32_t height,
                       const EffectValues& values) noexcept;

} // namespace cvx::platform::script
