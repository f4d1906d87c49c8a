// Layers filled with a pattern that names each pixel, with nonzero low bytes so that a
// pass through 8 bits shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/picture.h"
#include "engine/state.h"

namespace cvxtest {

// High bytes of pixel (x, y) of a layer in `slot`.
inline uint8_t patternByte(int32_t slot, int32_t x, int32_t y, int32_t c) {
    switch (c) {
    case 0:
        return static_cast<uint8_t>(x % 251);
    case 1:
        return static_cast<uint8_t>(y % 241);
    case 2:
        return static_cast<uint8_t>(slot * 20 + (x + 2 * y) % 13);
    default:
        return static_cast<uint8_t>((x * 3 + y * 5 + slot) % 256);
    }
}

// Creates the layer at w x h and fills it with the pattern; low bytes 0x5A.
inline void makePatternLayer(int32_t slot, int32_t w, int32_t h) {
    ASSERT_EQ(cvx::createLayer(slot, w, h), 1);
    cvx::LayerRecord* l = cvx::layerAt(slot);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < 4; ++c)
                l->pixels[(static_cast<size_t>(y) * w + x) * 4 + c] =
                    static_cast<uint16_t>(patternByte(slot, x, y, c) << 8 | 0x5A);
}

inline uint16_t channelAt(int32_t slot, int32_t x, int32_t y, int32_t c) {
    const cvx::LayerRecord* l = cvx::layerAt(slot);
    return l->pixels[(static_cast<size_t>(y) * l->width + x) * 4 + c];
}

inline std::vector<uint16_t> layerCopy(int32_t slot) {
    const cvx::LayerRecord* l = cvx::layerAt(slot);
    return std::vector<uint16_t>(l->pixels.data(), l->pixels.data() + l->pixels.size());
}

} // namespace cvxtest
