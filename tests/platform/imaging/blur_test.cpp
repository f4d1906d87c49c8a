// The Gaussian blur on 1-byte planes (as the paint layer's alpha blur uses it): uniform
// planes, reach of the kernel, symmetry, edges and refusals; every processor form of the
// convolution family (the blurs and the sharpening) against the portable form or the rule;
// the despeckle on a padded image.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cpu_levels.h"
#include "platform/imaging/filters.h"
#include "test_image.h"

namespace cvx::platform::imaging {
namespace {

namespace cpu = cvx::platform::cpu;

using Plane = std::vector<uint8_t>;

bool blur(const ConstImageView& src, const ImageView& dst, int32_t strength) {
    return blurImage(src, dst, strength, kAllChannels);
}

ConstImageView in(const Plane& p, int32_t w, int32_t h) {
    return {p.data(), w, h, 1, w};
}
ImageView out(Plane& p, int32_t w, int32_t h) {
    return {p.data(), w, h, 1, w};
}

// Every processor form of the convolution gives the portable form's bits: pixel sizes 1, 3
// and 4, widths that leave tails after the vector blocks, both channel selections, and radii
// reaching past the picture's height.
TEST(BlurImage, EveryProcessorFormGivesTheSameBits) {
    struct Case {
        int32_t w, h, bpp, channels;
        double radius;
    };
    const Case cases[] = {{37, 9, 1, kAllChannels, 4.0},
                          {70, 5, 3, kColourChannels, 15.0},
                          {45, 23, 4, kAllChannels, 15.0},
                          {13, 40, 4, kColourChannels, 2.5}};
    for (const Case& c : cases) {
        cvx::test::TestImage src(c.w, c.h, c.bpp);
        src.noise(12345);
        const ConstImageView s = src.cview();
        Plane expected(src.bytes.size()), got(src.bytes.size());
        {
            const cvx::test::ScopedCpuLevel portable(cpu::Level::portable);
            ASSERT_TRUE(gaussianBlurImage(s, {expected.data(), c.w, c.h, c.bpp, c.w * c.bpp},
                                          c.radius, c.channels));
        }
        for (const cpu::Level level : cvx::test::cpuLevels()) {
            const cvx::test::ScopedCpuLevel scoped(level);
            ASSERT_TRUE(gaussianBlurImage(s, {got.data(), c.w, c.h, c.bpp, c.w * c.bpp}, c.radius,
                                          c.channels));
            EXPECT_EQ(got, expected) << cpu::levelName(level) << " " << c.w << "x" << c.h;
        }
    }
}

// The sharpening in every processor form against its rule written out directly: each value
// v + (v - mean of the 3x3 neighbourhood) x strength / 10 as (90 v + (9 v - sum) x strength)
// / 90 rounded half up, edges replicated, alpha copied for the colour selection.
TEST(SharpenImage, EveryProcessorFormFollowsTheIntegerRule) {
    struct Case {
        int32_t w, h, bpp, channels, strength;
    };
    const Case cases[] = {{37, 9, 3, kColourChannels, 100},
                          {19, 4, 4, kColourChannels, 37},
                          {41, 3, 4, kAllChannels, 1},
                          {9, 1, 1, kAllChannels, 55}};
    for (const Case& c : cases) {
        cvx::test::TestImage src(c.w, c.h, c.bpp);
        src.noise(777);
        auto at = [&](int32_t x, int32_t y, int32_t ch) {
            return int32_t{src.px(std::clamp(x, 0, c.w - 1), std::clamp(y, 0, c.h - 1))[ch]};
        };
        Plane expected(src.bytes.size());
        const int32_t worked = c.bpp == 4 && c.channels != kAllChannels ? 3 : c.bpp;
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x)
                for (int32_t ch = 0; ch < c.bpp; ++ch) {
                    const int32_t v = at(x, y, ch);
                    int32_t sum = 0;
                    for (int32_t j = -1; j <= 1; ++j)
                        for (int32_t i = -1; i <= 1; ++i)
                            sum += at(x + i, y + j, ch);
                    const int32_t num = 90 * v + (9 * v - sum) * c.strength;
                    expected[(static_cast<size_t>(y) * c.w + x) * c.bpp + ch] =
                        static_cast<uint8_t>(ch >= worked ? v
                                             : num <= 0   ? 0
                                                          : std::min(255, (num + 45) / 90));
                }
        const ConstImageView s = src.cview();
        Plane got(src.bytes.size());
        for (const cpu::Level level : cvx::test::cpuLevels()) {
            const cvx::test::ScopedCpuLevel scoped(level);
            ASSERT_TRUE(sharpenImage(s, {got.data(), c.w, c.h, c.bpp, c.w * c.bpp}, c.strength,
                                     c.channels));
            EXPECT_EQ(got, expected) << cpu::levelName(level) << " " << c.w << "x" << c.h;
        }
    }
}

TEST(BlurImage, UniformPlaneStaysUniform) {
    for (uint8_t v : {0, 1, 123, 255}) {
        const Plane a(7 * 5, v);
        Plane b(7 * 5, 9);
        ASSERT_TRUE(blur(in(a, 7, 5), out(b, 7, 5), 100));
        EXPECT_EQ(b, a) << int{v};
    }
}

TEST(BlurImage, ALineSpreadsSymmetricallyOutToSixTapsAtStrength100) {
    // A vertical line at column 15 of a 31 x 9 plane.
    Plane a(31 * 9, 0), b(31 * 9, 0);
    for (int32_t y = 0; y < 9; ++y)
        a[y * 31 + 15] = 255;
    ASSERT_TRUE(blur(in(a, 31, 9), out(b, 31, 9), 100));
    const auto at = [&](int32_t x) { return b[4 * 31 + x]; };
    EXPECT_LT(at(15), 255);
    for (int32_t d = 1; d <= 8; ++d) {
        EXPECT_EQ(at(15 - d), at(15 + d)) << d;
        EXPECT_LE(at(15 + d), at(15 + d - 1)) << d;
    }
    EXPECT_GT(at(17), 0);
    EXPECT_EQ(at(22), 0); // beyond ceil(3 sigma) = 6 taps
    EXPECT_EQ(at(8), 0);
    // Half the strength is a narrower blur.
    Plane c(31 * 9, 0);
    ASSERT_TRUE(blur(in(a, 31, 9), out(c, 31, 9), 50));
    EXPECT_GT(c[4 * 31 + 15], at(15));
    EXPECT_EQ(c[4 * 31 + 19], 0); // sigma 1: three taps
    EXPECT_GT(at(19), 0);
}

TEST(BlurImage, EdgesRepeatTheirPixels) {
    // Left half 0, right half 200: the outer columns keep their values.
    Plane a(20 * 3), b(20 * 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 20; ++x)
            a[y * 20 + x] = x < 10 ? 0 : 200;
    ASSERT_TRUE(blur(in(a, 20, 3), out(b, 20, 3), 100));
    for (int32_t y = 0; y < 3; ++y) {
        EXPECT_EQ(b[y * 20], 0);
        EXPECT_EQ(b[y * 20 + 19], 200);
        EXPECT_EQ(b[y * 20 + 9] + b[y * 20 + 10], 200); // the step's two sides mirror
    }
    const Plane one = {77};
    Plane dst = {0};
    ASSERT_TRUE(blur(in(one, 1, 1), out(dst, 1, 1), 100));
    EXPECT_EQ(dst[0], 77);
}

// Despeckle on a padded RGBA image: a lone bright speck in one channel and a dark one in
// another take their 3x3 medians; the gradient around them, the corners (their replicated
// edges make them no strict extreme) and the row padding stay; alpha follows the selection.
TEST(DespeckleImage, LoneSpecksTakeTheirNeighbourhoodsMedian) {
    for (const int32_t channels : {kColourChannels, kAllChannels}) {
        SCOPED_TRACE(channels);
        cvx::test::TestImage img(5, 4, 4, 0xEE, 8);
        for (int32_t y = 0; y < img.h; ++y)
            for (int32_t x = 0; x < img.w; ++x) {
                uint8_t* p = img.px(x, y);
                p[0] = static_cast<uint8_t>(90 + 2 * x + y);
                p[1] = 50;
                p[2] = 200;
                p[3] = 255;
            }
        cvx::test::TestImage want = img;
        img.px(2, 1)[0] = 250; // neighbours 92..98: the median of the nine is 96
        want.px(2, 1)[0] = 96;
        img.px(3, 2)[2] = 0;
        img.px(1, 2)[3] = 0; // alpha: kept unless every channel is selected
        if (channels == kColourChannels) want.px(1, 2)[3] = 0;
        ASSERT_TRUE(despeckleImage(img.view(), channels));
        EXPECT_EQ(img.bytes, want.bytes);
    }
}

TEST(BlurImage, RefusesWhatItCannotBlur) {
    Plane a(16, 5), b(16, 0);
    EXPECT_FALSE(blur(in(a, 4, 4), out(b, 4, 3), 100));                        // sizes differ
    EXPECT_FALSE(blur({a.data(), 2, 2, 8, 16}, {b.data(), 2, 2, 8, 16}, 100)); // 8-byte
    EXPECT_FALSE(blur({nullptr, 4, 4, 1, 4}, out(b, 4, 4), 100));
    EXPECT_FALSE(blur(in(a, 4, 4), {a.data(), 4, 4, 1, 4}, 100)); // in place
    EXPECT_FALSE(blur(in(a, 4, 4), {b.data(), 4, 4, 1, 3}, 100)); // short stride
    EXPECT_EQ(b, Plane(16, 0));
    // Strength 0 or less copies; a huge one is held to the plane and keeps it uniform.
    EXPECT_TRUE(blur(in(a, 4, 4), out(b, 4, 4), 0));
    EXPECT_EQ(b, a);
    EXPECT_TRUE(blur(in(a, 4, 4), out(b, 4, 4), 0x7FFFFFFF));
    EXPECT_EQ(b, a);
}

} // namespace
} // namespace cvx::platform::imaging
