// The resampler's row and column passes for one pixel size, in the form platform/cpu/ chose
// for the resampler family: the compiler's baseline code or, on x86-64, the same code
// compiled for AVX2. Internal to the imaging component.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::platform::imaging::detail {

// One source row to dstWidth * channels floats through a plan's windows.
using HorizontalFn = void (*)(const uint8_t* row, const int32_t* start, const float* w,
                              int32_t taps, int32_t dstWidth, float* out) noexcept;
// Weighted sum of `taps` float rows of n values, rounded half up and clamped, into a row.
using VerticalFn = void (*)(const float* const* rows, const float* w, int32_t taps, std::size_t n,
                            uint8_t* dst) noexcept;
// n channel values of a row widened to floats.
using WidenFn = void (*)(const uint8_t* row, std::size_t n, float* out) noexcept;
// Weighted sum of `taps` float rows of n values into a float row.
using AccumulateFn = void (*)(const float* const* rows, const float* w, int32_t taps, std::size_t n,
                              float* out) noexcept;
// A float row filtered through a plan's windows, rounded half up and clamped, into a row.
using HorizontalRoundFn = void (*)(const float* row, const int32_t* start, const float* w,
                                   int32_t taps, int32_t dstWidth, uint8_t* dst) noexcept;

struct ResamplePasses {
    int32_t channels;
    HorizontalFn horizontal;
    VerticalFn vertical;
    WidenFn widen;
    AccumulateFn accumulate;
    HorizontalRoundFn horizontalRound;
};

// The passes for a pixel size of 1, 2, 3, 4 or 8 bytes; null for other sizes.
const ResamplePasses* passesFor(int32_t bytesPerPixel) noexcept;
// The passes for high-byte pixels: four 16-bit channels whose high bytes carry 8-bit values,
// computed as the 4-byte passes compute those values and written back as v << 8.
const ResamplePasses* highBytePassesFor() noexcept;

} // namespace cvx::platform::imaging::detail
