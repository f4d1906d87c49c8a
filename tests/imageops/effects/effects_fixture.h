// An 8 x 8 picture for the effect tests: a colour gradient on the left, a flat step on the
// right, one bright speck and an alpha that varies across the picture; both 32-bit work
// buffers allocated from it. Channels are stored with low bytes 0, so 8-bit round trips are
// exact.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "corvex/corvex.h"
#include "engine/picture.h"
#include "engine/state.h"
#include "engine_fixture.h"

namespace cvxtest {

inline constexpr int32_t kW = 8, kH = 8, kLayer = 2;
inline constexpr int32_t kSpeckX = 1, kSpeckY = 5;

using Rgba = std::vector<uint8_t>; // kW x kH x 4

inline std::array<uint8_t, 4> fixturePixel(int32_t x, int32_t y) {
    if (x == kSpeckX && y == kSpeckY) return {250, 10, 240, 200};
    const uint8_t a = static_cast<uint8_t>(255 - (x + y) * 9);
    if (x < 4)
        return {static_cast<uint8_t>(40 + x * 20), static_cast<uint8_t>(60 + y * 15), 100, a};
    return {200, 180, 60, a};
}

inline Rgba fixtureImage() {
    Rgba img(kW * kH * 4);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const auto p = fixturePixel(x, y);
            for (int c = 0; c < 4; ++c)
                img[(y * kW + x) * 4 + c] = p[c];
        }
    return img;
}

inline Rgba layerImage() {
    Rgba img(kW * kH * 4);
    EXPECT_EQ(CVX_GetRGBA32Layer(img.data(), kW * 4, kLayer), kH);
    return img;
}

struct Call {
    std::array<int32_t, 6> v{};
    int32_t flag1 = 0, flag2 = 0;
    int32_t n0 = 0, n1 = 7, n2 = 3;
    int32_t red = 255, green = 0, blue = 0;
    const char* script = nullptr; // scriptPath
};

inline int32_t process(const char* name, const Call& c = {}) {
    return CVX_IPLImageProcess(0, name, c.n0, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], c.n1,
                               c.n2, c.flag1, c.flag2, 0, 0, 0, 0, c.red, c.green, c.blue,
                               c.script);
}

class EffectsTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        CVX_IPLInit(0);
        CVX_CreateImage(nullptr, kW, kH, 16, 0);
        ASSERT_EQ(CVX_CreateLayer(kLayer, kW, kH), 1);
        CVX_SetLayerOptions(kLayer, 1, 0, 100, "Normal");
        CVX_SetLayer(kLayer);
        load(fixtureImage());
        ASSERT_EQ(CVX_IPLAllocSrcBuffer32(), kH);
        ASSERT_EQ(CVX_IPLAllocDstBuffer32(), 1);
    }
    static void load(const Rgba& img) {
        ASSERT_EQ(CVX_LoadRGBA32Layer(img.data(), kW * 4, kLayer, kW, kH, 0), kH);
    }
    // A new picture of w x h (its layer blank) with its work buffers.
    static void picture(int32_t w, int32_t h) {
        CVX_CreateImage(nullptr, w, h, 16, 0);
        ASSERT_EQ(CVX_CreateLayer(kLayer, w, h), 1);
        CVX_SetLayer(kLayer);
        ASSERT_EQ(CVX_IPLAllocSrcBuffer32(), h);
        ASSERT_EQ(CVX_IPLAllocDstBuffer32(), 1);
    }
    // Mask 0 (protected) on the left half, 65535 on the right, and enabled.
    static void protectLeftHalf() {
        cvx::SelectionState& s = cvx::state().selection;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                s.mask[y * kW + x] = x < kW / 2 ? 0 : 65535;
        CVX_EnableMask(1);
    }
};

inline uint8_t at(const Rgba& img, int32_t x, int32_t y, int32_t c) {
    return img[(y * kW + x) * 4 + c];
}

} // namespace cvxtest
