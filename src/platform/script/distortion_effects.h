// Script effects that move pixels: each output pixel takes the bilinear sample of the source
// point it maps back to (a point within 1e-7 of a pixel centre takes that pixel exactly), and
// points outside the source give transparent black. Every channel moves alike, so an image
// run twice with the same values moves the same way both times (the two-pass rows rely on
// it). Each effect's neutral values leave the image unchanged. Sizes and counts are limited
// to the image; negatives act as 0.
#pragma once

#include "platform/script/script.h"

namespace cvx::platform::script {

// 6, "Twirl": a turn by value 3 degrees at the centre, fading to none at value 4 percent of
// half the larger side (at least 1); value 5 (1..100) the fall-off, 50 linear, higher
// tighter; value 7 = 1 turns the other way.
inline constexpr int32_t kTwirlEffect = 6;
// 13, "Sine Distortion": rows shift across by value 3 / 40 pixels times a sine of value 5
// periods down the picture, columns by value 4 / 40 pixels times a sine of value 6 periods
// across it; values 7 and 8 the phases in 1/800 turns; value 9 = 1 wraps round the edges.
inline constexpr int32_t kSineDistortionEffect = 13;
// 16, "Waves": waves of wavelength value 3 / 10 pixels and amplitude value 4 / 10 pixels
// running in direction value 6 degrees; value 5 = 1 makes rings about the centre.
inline constexpr int32_t kWavesEffect = 16;
// 17, "Divider": the picture repeated value 3 times across and value 4 times down, each copy
// shrunk to fit (below 1: once).
inline constexpr int32_t kDividerEffect = 17;
// 18, "Carpet": the top-left value 3 x value 4 pixel block mirrored out over the picture
// (0: the whole side).
inline constexpr int32_t kCarpetEffect = 18;
// 22, "Voxel": blocks of value 3 pixels, each taking its centre pixel (below 2: unchanged).
inline constexpr int32_t kVoxelEffect = 22;
// 39, "Glass": blocks of value 5 pixels (at least 1) each shifted by up to value 4 / 10 pixels
// in x and y, drawn from value 3 as the seed.
inline constexpr int32_t kGlassEffect = 39;
// 49, "Kaleidoscope": the wedge of 360 / value 5 degrees (below 2: unchanged) turned by value
// 3 x 0.45 degrees, mirrored round the centre; value 4 the zoom in percent (0: 100); value 6
// = 1 repeats the wedge instead of mirroring it.
inline constexpr int32_t kKaleidoscopeEffect = 49;
// 50, "Zoom": zoom by value 3 percent (below 1: 100) about the centre shifted by values 4 and
// 5 (-1000..1000, thousandths of the half side); value 7 = 1 tiles what lies outside.
inline constexpr int32_t kZoomEffect = 50;
// 52, "Seamless": the last value 3 pixels of each side blended into the opposite side, so
// copies laid edge to edge join without a seam.
inline constexpr int32_t kSeamlessEffect = 52;
// 54, "Tilt": a perspective tilt about the vertical (value 3) and horizontal (value 4) axes,
// -1000..1000 for the far side shrunk up to half.
inline constexpr int32_t kTiltEffect = 54;
// 56, "Scratch": value 4 scratches (0..1000) of value 5 pixels, at value 6 degrees (value 7 =
// 1: each at its own angle), drawn from value 3 as the seed; along a scratch each pixel takes
// the one two pixels beside it (value 9 = 1: scratches two pixels wide).
inline constexpr int32_t kScratchEffect = 56;

bool twirlEffect(uint8_t* bgra, int32_t width, int32_t height, const EffectValues& v) noexcept;
bool sineDistortionEffect(uint8_t* bgra, int32_t width, int32_t height,
                          const EffectValues& v) noexcept;
bool wavesEffect(uint8_t* bgra, int32_t width, int32_t height, const EffectValues& v) noexcept;
bool dividerEffect(uint8_t* bgra, int32_t width, int32_t height, const EffectValues& v) noexcept;
bool carpetEffect(uint8_t* bgra, int32_t width, int32_t height, const EffectValues& v) noexcept;
bool voxelEffect(uint8_t* bgra, int32_t width, int32_t height, const EffectValues& v) noexcept;
bool glassEffect(uint8_t* bgra, int32_t width, int32_t height, const EffectValues& v) noexcept;
bool kaleidoscopeEffect(uint8_t* bgra, int32_t width, int32_t height,
                        const EffectValues& v) noexcept;
bool zoomEffect(uint8_t* bgra, int32_t width, int32_t height, const EffectValues& v) noexcept;
bool seamlessEffect(uint8_t* bgra, int32_t width, int32_t height, const EffectValues& v) noexcept;
bool tiltEffect(uint8_t* bgra, int32_t width, int32_t height, const EffectValues& v) noexcept;
bool scratchEffect(uint8_t* bgra, int32_t width, int32_t height, const EffectValues& v) noexcept;

} // namespace cvx::platform::script
