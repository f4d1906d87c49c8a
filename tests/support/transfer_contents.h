// The transfer image as the host sees it, for tests of what lands there.
#pragma once

#include <cstdint>
#include <vector>

#include "corvex/corvex.h"

namespace cvxtest {

// The transfer image's RGBA32 pixels (empty without one).
inline std::vector<uint8_t> transferRGBA32() {
    std::vector<uint8_t> b(static_cast<std::size_t>(CVX_GetNewRGBAWidth()) *
                           CVX_GetNewRGBAHeight() * 4);
    CVX_GetNewRGBA32(b.data());
    return b;
}

} // namespace cvxtest
