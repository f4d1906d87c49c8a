// Script effects that draw over a 32-bit image in blue-green-red-alpha order, in place, in a
// colour given as three values (red, green, blue; each limited to 0..255) at the indexes each
// effect names. Drawing mixes the colour into the pixels' colour channels; alpha stays.
// Random placement draws from a generator seeded with value 3 where the effect takes a seed,
// so the same values on the same image give the same result. Counts are limited to what
// value 1000 of the host's percentage gives on the image (100 per 10000 pixels, 100 per 1000
// for points), sizes to twice the larger side; negatives act as 0. A transparency value is a
// percentage (0 opaque, 100 invisible).
#pragma once

#include "platform/script/script.h"

namespace cvx::platform::script {

// 1, "Lines": value 4 lines of length value 5 (value 18 percent varied), at value 6 degrees
// (value 15 = 1: each at its own angle), value 7 pixels thick (at least 1), value 17
// transparency; colour at 8, 9, 10.
inline constexpr int32_t kLinesEffect = 1;
// 2, "Circles": value 4 circles of radius up to value 5 / 2 (value 18 percent varied), rings
// value 7 thick (0: filled; value 15 = 1 fills them all), value 17 transparency; colour 8..10.
inline constexpr int32_t kCirclesEffect = 2;
// 3, "Rectangles": value 4 rectangles of value 5 x value 6 (value 18 percent varied), frames
// value 7 thick (0: filled; value 15 = 1 fills), value 17 transparency; colour 8..10.
inline constexpr int32_t kRectanglesEffect = 3;
// 4, "Splines": value 4 smooth curves through value 5 points (at least 2) within value 7
// pixels (value 18 percent varied), value 8 thick, value 17 transparency; colour 9..11.
inline constexpr int32_t kSplinesEffect = 4;
// 5, "Plasma": a seeded midpoint-displacement plasma of roughness value 4 (0..500) laid in
// the colour by its level (value 12 = 1: the inverse levels); colour 5..7.
inline constexpr int32_t kPlasmaEffect = 5;
// 11, "Generate Perlin Noise": seeded gradient noise of value 4 octaves (1..8) and value 5
// percent persistence, laid in the colour by its level (value 13 = 1: inverse); colour 6..8.
inline constexpr int32_t kPerlinNoiseEffect = 11;
// 20, "Blobs": value 4 soft round blobs of radius up to value 5 / 2 (value 14 = 1: hard
// edged); colour 7..9.
inline constexpr int32_t kBlobsEffect = 20;
// 21, "Generate Noise": value 4 percent of the grains of value 5 pixels (at least 1; at
// least one grain when value 4 is above 0), chosen at random, take the colour at value 6
// transparency (value 14 = 1: random strength per grain); colour 7..9.
inline constexpr int32_t kNoiseEffect = 21;
// 24, "Sine Plasma": the product of sines of value 3 periods across and value 4 down, phases
// value 5 and value 6 (in 1/250 turns), laid in the colour by its level; colour 7..9.
inline constexpr int32_t kSinePlasmaEffect = 24;
// 37, "Worms": value 4 wandering strokes of value 5 steps turning up to value 6 / 10 degrees
// a step, value 7 thick, value 16 transparency (value 15 = 1: fading tails); colour 8..10.
inline constexpr int32_t kWormsEffect = 37;
// 42, "Pattern": a repeating pattern of cell value 3 (at least 2) and line value 4 percent of
// the cell, kind value 6 (0 checks, 1 rows, 2 columns, 3 diagonals, 4 dots, other grid),
// turned by value 12 x 3.6 degrees, darkening by value 5 x 4 percent (0..100) times one less
// value 11 percent transparency (value 13 = 1: lightening).
inline constexpr int32_t kPatternEffect = 42;
// 43, "Points": value 4 points of radius value 5 (0: one pixel; value 13 = 1: each its own
// radius up to it), value 14 transparency; colour 6..8.
inline constexpr int32_t kPointsEffect = 43;
// 55, "Fractal Plasma": seeded multi-octave value noise laid in the colour by its level
// (value 11 = 1: inverse); colour 4..6.
inline constexpr int32_t kFractalPlasmaEffect = 55;
// 58, "Trees": value 4 branching trees of trunk value 5, value 6 levels (1..10), branches
// value 19 x 0.9 degrees apart, value 8 thick, value 17 transparency (value 16 = 1: each
// leaning its own way); colour 9..11.
inline constexpr int32_t kTreesEffect = 58;
// 59, "Fibers": value 4 x (pixels / 10000) wavy fibres of value 5 pixels, value 6 thick,
// waving by value 12 percent, value 7 x 4 percent lighter at their ends, value 11
// transparency; colour 8..10.
inline constexpr int32_t kFibersEffect = 59;

#define CVX_GENERATOR(name)                                                                        \
    bool name(uint8_t* bgra, int32_t width, int32_t height, const EffectValues& v) noexcept
CVX_GENERATOR(linesEffect);
CVX_GENERATOR(circlesEffect);
CVX_GENERATOR(rectanglesEffect);
CVX_GENERATOR(splinesEffect);
CVX_GENERATOR(plasmaEffect);
CVX_GENERATOR(perlinNoiseEffect);
CVX_GENERATOR(blobsEffect);
CVX_GENERATOR(noiseEffect);
CVX_GENERATOR(sinePlasmaEffect);
CVX_GENERATOR(wormsEffect);
CVX_GENERATOR(patternEffect);
CVX_GENERATOR(pointsEffect);
CVX_GENERATOR(fractalPlasmaEffect);
CVX_GENERATOR(treesEffect);
CVX_GENERATOR(fibersEffect);
#undef CVX_GENERATOR

} // namespace cvx::platform::script
