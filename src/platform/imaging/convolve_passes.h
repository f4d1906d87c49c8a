// The passes of the separable convolution behind the Gaussian blurs, in the form
// platform/cpu/ chose for the convolution family: the compiler's baseline code or, on x86-64,
// the same code compiled for AVX2. Internal to the imaging component.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::platform::imaging::detail {

// Column pass over n channel values: out[i] = kc[0] * c[i], then for t = 1..k in turn
// out[i] += kc[t] * (rows[k - t][i] + rows[k + t][i]), where c = rows[k] and rows holds the
// 2k + 1 source rows (8 bits) from k above to k below.
using ColumnFn = void (*)(const uint8_t* const* rows, const float* kc, int32_t k, std::size_t n,
                          float* out) noexcept;
// Row pass over n values of a float row `mid` that has k * step valid values before and after
// it: v = kc[0] * mid[i], then v += kc[t] * (mid[i - t step] + mid[i + t step]) for t = 1..k;
// v + 0.5 truncated and clamped to 0..255 into dst[i].
using RowRoundFn = void (*)(const float* mid, const float* kc, int32_t k, int32_t step,
                            std::size_t n, uint8_t* dst) noexcept;

// One row of the 3x3 sharpening over n channel values of pixels `step` bytes apart: with
// col = up + centre + down and sum = col[i - step] + col[i] + col[i + step] (the first and
// last pixels' columns repeated beyond the row), num = 90 v + (9 v - sum) x strength (v the
// centre value, strength 1..100); 0 where num <= 0, else min(255, (num + 45) / 90). `scratch`
// holds n + 2 step values.
using SharpenRowFn = void (*)(const uint8_t* up, const uint8_t* centre, const uint8_t* down,
                              int32_t step, std::size_t n, int32_t strength, int32_t* scratch,
                              uint8_t* dst) noexcept;

struct ConvolvePasses {
    ColumnFn column;
    RowRoundFn rowRound;
    SharpenRowFn sharpenRow;
};

const ConvolvePasses& convolvePasses() noexcept;

} // namespace cvx::platform::imaging::detail
