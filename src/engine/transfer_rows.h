// The row conversions of the 24-bit transfers, in the form platform/cpu/ chose for the
// transfer family: the compiler's baseline code or, on x86-64, the same code compiled for
// AVX2. Internal to engine/.
#pragma once

#include <cstdint>

namespace cvx::detail {

// The high bytes of the colour channels of `cols` RGBA64 pixels, as RGB24.
using NarrowRGB24Fn = void (*)(const uint16_t* src, uint8_t* dst, int32_t cols) noexcept;
// `cols` RGB24 pixels widened (<< 8) into the colour channels of RGBA64 pixels, alpha kept.
using WidenRGB24Fn = void (*)(const uint8_t* src, uint16_t* dst, int32_t cols) noexcept;

struct TransferRows {
    NarrowRGB24Fn narrowRGB24;
    WidenRGB24Fn widenRGB24;
};

const TransferRows& transferRows() noexcept;

} // namespace cvx::detail
