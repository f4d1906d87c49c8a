// The polygon warp's two span kernels, in the form platform/cpu/ chose for the warp family:
// plain code or, on x86-64, AVX2 code with the same arithmetic. Internal to the imaging
// component. The warp goes in bands of up to kBandRows destination rows and, along them, in
// spans of up to kSpan pixels: first the source positions of the band's span (`PositionsFn`),
// then the samples of each of its rows (`SampleSpanFn`).
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::platform::imaging::detail {

inline constexpr int32_t kBandRows = 8;
inline constexpr int32_t kSpan = 256;
// How many pixels ahead the samplers prefetch the source lines a tap will read.
inline constexpr int32_t kAhead = 64;

// The running projective sums of a band's rows: row r's numerators nx[r], ny[r] and
// denominator w[r] at the next pixel to place. The kernels change the band's rows only.
struct BandSums {
    double nx[kBandRows];
    double ny[kBandRows];
    double w[kBandRows];
};

// What every pixel of the warp shares: the sums' steps from one pixel to the next, the open
// limits of the source positions in 1/2048 pixel ((size - 1) x 2048 + 0.5, the lower ones
// being -0.5), and the source's stride.
struct WarpStep {
    double dnx = 0, dny = 0, dw = 0;
    double limX = 0, limY = 0;
    std::ptrdiff_t stride = 0;
};

// The set-up of a warp by the homography h (destination pixel to source point) over a
// source of width x height pixels, `stride` bytes a row: the steps, limits and stride every
// pixel shares.
WarpStep warpStep(const double h[9], int32_t width, int32_t height, std::ptrdiff_t stride) noexcept;
// The sums of destination rows y0..y0 + rows - 1 (rows <= kBandRows) at their first pixel;
// the band's other rows are 0.
BandSums bandSums(const double h[9], int32_t y0, int32_t rows) noexcept;

// Source positions of n <= kSpan pixels on each of the band's first `rows` rows, each sum
// stepped pixel by pixel along its row (the order of a plain loop, so every position is the
// same double): with w = 0 (|w| <= 1e-12) outside, else fx = nx * (2048 / w), fy likewise;
// inside when -0.5 < fx < limX and -0.5 < fy < limY, and then ix, iy = truncation of fx + 0.5,
// fy + 0.5. Pixel k of row r goes to at[r * kSpan + k] (the byte offset of its top-left tap,
// (iy >> 11) x stride + (ix >> 11) x 4, or -1 outside) and frac[r * kSpan + k] (ix & 2047 in
// the low 16 bits, iy & 2047 in the high; 0 outside). The sums end at the pixel after the span.
using PositionsFn = void (*)(const WarpStep& step, BandSums& sums, int32_t rows, int32_t n,
                             std::ptrdiff_t* at, uint32_t* frac) noexcept;

// Samples n pixels of 4 bytes into out[0..n): at[k] is the byte offset from `base` of pixel
// k's top-left tap (-1: outside, out[k] left alone), frac[k] its fractions in 1/2048 (x in
// the low 16 bits, y in the high). Bytes base[0..end) may be read, end being the source's
// (height - 1) x stride + width x 4; a zero fraction weighs its neighbour 0, and the
// neighbour is then read only where it lies before `end` (the row below never). Each channel
// is (sum of tap x weight + 2^21) >> 22, the weights being the products of (2048 - f) and f.
using SampleSpanFn = void (*)(const uint8_t* base, std::ptrdiff_t stride, std::ptrdiff_t end,
                              const std::ptrdiff_t* at, const uint32_t* frac, int32_t n,
                              uint8_t* out) noexcept;

// The plain forms (also the tails of wider forms).
void positionsPortable(const WarpStep& step, BandSums& sums, int32_t rows, int32_t n,
                       std::ptrdiff_t* at, uint32_t* frac) noexcept;
void sampleSpanPortable(const uint8_t* base, std::ptrdiff_t stride, std::ptrdiff_t end,
                        const std::ptrdiff_t* at, const uint32_t* frac, int32_t n,
                        uint8_t* out) noexcept;

// The forms in force. The wide positions need positions and offsets that fit 32 bits: a
// source of at most kWideSide pixels a side and a stride below 2^31 (`wideFits`); other
// sources take the plain positions at every level.
inline constexpr int32_t kWideSide = 1 << 19;
bool wideFits(int32_t width, int32_t height, std::ptrdiff_t stride) noexcept;
PositionsFn warpPositions() noexcept;
SampleSpanFn warpSampler() noexcept;

} // namespace cvx::platform::imaging::detail
