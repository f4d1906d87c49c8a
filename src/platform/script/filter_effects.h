// Script effects that filter a 32-bit image in blue-green-red-alpha order, in place. Alpha is
// kept by all of them; neighbourhoods replicate the edge pixels.
#pragma once

#include "platform/script/script.h"

namespace cvx::platform::script {

// 19, "Edge": the Sobel gradient of each colour channel, so edges turn bright and flat areas
// dark. Value 3 is the gain in percent (0 or less: 100), value 4 a level added to every
// result, value 5 nonzero inverts (flat areas bright).
inline constexpr int32_t kEdgeEffect = 19;
bool edgeEffect(uint8_t* bgra, int32_t width, int32_t height, const EffectValues& values) noexcept;

// 23, "Emboss2": a grey relief, 128 where flat, lit from value 4 degrees (0 from the left)
// at value 5 degrees above the surface; value 3 the depth (0 or less: 1); value 7 percent of
// the source colour mixed back in (0..100).
inline constexpr int32_t kEmboss2Effect = 23;
bool emboss2Effect(uint8_t* bgra, int32_t width, int32_t height,
                   const EffectValues& values) noexcept;

// 25, "Maximum" and 26, "Minimum": the largest or smallest value of each colour channel in
// the square of radius value 3 (0 or less: unchanged).
inline constexpr int32_t kMaximumEffect = 25;
inline constexpr int32_t kMinimumEffect = 26;
bool maximumEffect(uint8_t* bgra, int32_t width, int32_t height,
                   const EffectValues& values) noexcept;
bool minimumEffect(uint8_t* bgra, int32_t width, int32_t height,
                   const EffectValues& values) noexcept;

// 27, "Bump": shades the colour by the relief of its own lightness, lit from the top left;
// value 3 the depth (1..256), value 4 the light's softness (1..51), value 5 a brightness shift.
inline constexpr int32_t kBumpEffect = 27;
bool bumpEffect(uint8_t* bgra, int32_t width, int32_t height, const EffectValues& values) noexcept;

// 28, "Colorize": every pixel takes hue value 3 (0..255 round the circle) and saturation value
// 4 (0..255) and keeps its lightness, shifted by value 5 - 127 (127: no shift).
inline constexpr int32_t kColorizeEffect = 28;
bool colorizeEffect(uint8_t* bgra, int32_t width, int32_t height,
                    const EffectValues& values) noexcept;

// 32, "Adjust HSV": the hue turned by value 3 degrees, saturation and value scaled by value 4
// and value 5 percent (100: the same). 0, 100, 100 leaves the image as it is.
inline constexpr int32_t kAdjustHsvEffect = 32;
bool adjustHsvEffect(uint8_t* bgra, int32_t width, int32_t height,
                     const EffectValues& values) noexcept;

} // namespace cvx::platform::script
