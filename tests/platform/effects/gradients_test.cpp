// Gradients and the push warp of the effects component.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/effects/effects.h"

using namespace cvx::platform;
namespace fx = cvx::platform::effects;

namespace {

// A packed four-byte image. The fourth byte is transparency in these tests: 0 is opaque, 255
// clear.
struct Img {
    std::vector<uint8_t> px;
    int32_t w, h;
    // px is initialised before w and h, so its size has to come from the parameters and not from
    // the members.
    Img(int32_t w_, int32_t h_, std::array<uint8_t, 4> fill)
        : px(size_t(w_) * h_ * 4), w(w_), h(h_) {
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = fill[i % 4];
    }
    ImageView view() { return {px.data(), w, h, 4, w * 4}; }
    std::array<uint8_t, 4> at(int32_t x, int32_t y) const {
        const uint8_t* p = px.data() + (size_t(y) * w + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

using P = std::array<uint8_t, 4>;

TEST(Gradient, LinearStopsPadsAndMiddle) {
    // Red to blue (stops are blue, green, red, transparency), opaque, over a clear image.
    const uint8_t stops[] = {0, 0, 200, 0, 100, 0, 0, 0};
    // Positions are percentages along the axis from x = 5 to x = 15, so pixel 10 lies at 50: half
    // of 200 and half of 100.
    const double pos[] = {0, 100};
    Img img(21, 3, {9, 9, 9, 255});
    ASSERT_TRUE(fx::gradientFillImageLinear(img.view(), 5, 1, 15, 1, stops, pos, 2, 1, 1.0, 0));
    // The stop's bytes 0, 0, 200 arrive as 200, 0, 0: stops are blue first, the image red first.
    EXPECT_EQ(img.at(0, 0), (P{200, 0, 0, 0}));  // padded before the axis
    EXPECT_EQ(img.at(5, 2), (P{200, 0, 0, 0}));  // first stop
    EXPECT_EQ(img.at(15, 0), (P{0, 0, 100, 0})); // last stop
    EXPECT_EQ(img.at(20, 1), (P{0, 0, 100, 0})); // padded after
    const P mid = img.at(10, 1);
    EXPECT_NEAR(mid[0], 100, 2);
    EXPECT_NEAR(mid[2], 50, 2);
    // A transparency stop: half transparent over an opaque pixel mixes half way.
    const uint8_t fade[] = {0, 0, 200, 0, 0, 0, 200, 255};
    Img over(11, 1, {0, 0, 0, 0});
    ASSERT_TRUE(fx::gradientFillImageLinear(over.view(), 0, 0, 10, 0, fade, pos, 2, 1, 1.0, 0));
    EXPECT_EQ(over.at(0, 0), (P{200, 0, 0, 0}));
    EXPECT_EQ(over.at(10, 0), (P{0, 0, 0, 0})); // fully transparent stop leaves the pixel
    EXPECT_NEAR(over.at(5, 0)[0], 100, 2);
    EXPECT_EQ(over.at(5, 0)[3], 0);
}

TEST(Gradient, FourStopsAndRadial) {
    const uint8_t stops[] = {0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0};
    // The axis is 100 pixels long, so x equals the percentage. The last stop sits at 99, which
    // makes pixel 100 a padded one.
    const double pos[] = {0, 33, 66, 99};
    Img img(101, 1, {0, 0, 0, 255});
    ASSERT_TRUE(fx::gradientFillImageLinear(img.view(), 0, 0, 100, 0, stops, pos, 4, 1, 1.0, 0));
    EXPECT_EQ(img.at(33, 0)[0], 20);
    EXPECT_EQ(img.at(66, 0)[0], 30);
    EXPECT_EQ(img.at(99, 0)[0], 40);
    EXPECT_EQ(img.at(100, 0)[0], 40);
    Img rad(21, 21, {0, 0, 0, 255});
    const uint8_t two[] = {0, 0, 255, 0, 255, 0, 0, 0};
    const double ends[] = {0, 100};
    ASSERT_TRUE(fx::gradientFillImageRadial(rad.view(), 10, 10, 10, two, ends, 2, 0, 1.0, 0));
    EXPECT_EQ(rad.at(10, 10), (P{255, 0, 0, 0}));
    EXPECT_EQ(rad.at(0, 10), (P{0, 0, 255, 0}));
    // The corner is about 14.1 from the centre, beyond the radius of 10, and takes the last stop.
    EXPECT_EQ(rad.at(0, 0), (P{0, 0, 255, 0}));
    EXPECT_EQ(rad.at(15, 10), rad.at(5, 10));
    EXPECT_EQ(rad.at(10, 15), rad.at(10, 5));
    // A zero axis or radius fails and writes nothing.
    Img same(4, 4, {1, 2, 3, 4});
    const std::vector<uint8_t> before = same.px;
    EXPECT_FALSE(fx::gradientFillImageLinear(same.view(), 2, 2, 2, 2, two, ends, 2, 1, 1.0, 0));
    // The radius is the first number after the view, here 0.
    EXPECT_FALSE(fx::gradientFillImageRadial(same.view(), 0, 2, 2, two, ends, 2, 0, 1.0, 0));
    // The axis is valid here; the stop count of 0 is what gets refused.
    EXPECT_FALSE(fx::gradientFillImageLinear(same.view(), 0, 0, 3, 3, two, ends, 0, 1, 1.0, 0));
    EXPECT_EQ(same.px, before);
}

TEST(Push, MovesThePointAndLeavesTheRest) {
    Img src(40, 40, {0, 0, 0, 255});
    // Each pixel is distinct, and 39 * 6 = 234 still fits a byte, so a displaced pixel can be told
    // from its neighbours.
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            uint8_t* p = src.px.data() + (size_t(y) * 40 + x) * 4;
            p[0] = static_cast<uint8_t>(x * 6);
            p[1] = static_cast<uint8_t>(y * 6);
        }
    Img dst(40, 40, {0, 0, 0, 0});
    ASSERT_TRUE(fx::pushImage(src.view(), dst.view(), 10, 10, 10, 10, 0));
    EXPECT_EQ(dst.px, src.px);                                             // d = 0 copies
    // The push runs from (10, 12) to (14, 15), so d = (4, 3) and the circle of radius 10 is
    // centred on the end point.
    ASSERT_TRUE(fx::pushImage(src.view(), dst.view(), 10, 12, 14, 15, 0)); // |d| = 5, R = 10
    // The end point shows what the source held at the start point.
    EXPECT_EQ(dst.at(14, 15), src.at(10, 12));
    EXPECT_EQ(dst.at(24, 15), src.at(24, 15)); // r = R: copied
    EXPECT_EQ(dst.at(0, 0), src.at(0, 0));
    // Four pixels from the centre, well inside the circle, so the warp must have moved it.
    EXPECT_NE(dst.at(18, 15), src.at(18, 15));
    Img small(4, 4, {0, 0, 0, 0});
    // Source and destination must have the same size.
    EXPECT_FALSE(fx::pushImage(src.view(), small.view(), 0, 0, 1, 1, 0));
}

} // namespace
