// Crop, rotations and flips on a 3 x 2 fixture at every pixel size. Pixel (x, y) is filled
// with bytes that name it, so each expected image is a list of source positions.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/imaging/imaging.h"
#include "test_image.h"

using namespace cvx::platform;
using namespace cvx::platform::imaging;
using cvx::test::TestImage;

namespace {

const int kSizes[] = {1, 2, 3, 4, 8};

// Byte b of pixel (x, y): 16 * (y * 3 + x) + b + 1.
TestImage fixture(int bpp) {
    TestImage img(3, 2, bpp, 0, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int b = 0; b < bpp; ++b)
                img.px(x, y)[b] = static_cast<uint8_t>(16 * (y * 3 + x) + b + 1);
    return img;
}

using Layout = std::vector<std::vector<std::pair<int, int>>>; // rows of source (x, y)

void expectLayout(const TestImage& got, const TestImage& src, const Layout& want,
                  const char* what) {
    ASSERT_EQ(got.h, static_cast<int>(want.size())) << what;
    for (int y = 0; y < got.h; ++y) {
        ASSERT_EQ(got.w, static_cast<int>(want[y].size())) << what;
        for (int x = 0; x < got.w; ++x) {
            auto [sx, sy] = want[y][x];
            EXPECT_EQ(0, std::memcmp(got.px(x, y), src.px(sx, sy), got.bpp))
                << what << " bpp " << got.bpp << " at " << x << "," << y;
        }
    }
}

// Fixture: a b c / d e f  =  (0,0) (1,0) (2,0) / (0,1) (1,1) (2,1).
TEST(Geometry, QuarterAndHalfTurns) {
    const Layout cw = {{{0, 1}, {0, 0}}, {{1, 1}, {1, 0}}, {{2, 1}, {2, 0}}};  // d a / e b / f c
    const Layout ccw = {{{2, 0}, {2, 1}}, {{1, 0}, {1, 1}}, {{0, 0}, {0, 1}}}; // c f / b e / a d
    const Layout half = {{{2, 1}, {1, 1}, {0, 1}}, {{2, 0}, {1, 0}, {0, 0}}};  // f e d / c b a
    for (int bpp : kSizes) {
        const TestImage src = fixture(bpp);
        TestImage a(2, 3, bpp), b(2, 3, bpp), c(3, 2, bpp);
        ASSERT_TRUE(quickRotateImage(src.cview(), a.view(), kRotateClockwise));
        ASSERT_TRUE(quickRotateImage(src.cview(), b.view(), kRotateCounterClockwise));
        ASSERT_TRUE(quickRotateImage(src.cview(), c.view(), kRotateHalf));
        expectLayout(a, src, cw, "clockwise");
        expectLayout(b, src, ccw, "counter-clockwise");
        expectLayout(c, src, half, "half");
    }
}

TEST(Geometry, RotationOfLargerImagesRoundTrips) {
    // Tiles of 64: sizes that are not multiples exercise the partial tiles.
    TestImage src(131, 70, 4);
    src.noise(9);
    TestImage r(70, 131, 4), back(131, 70, 4);
    ASSERT_TRUE(quickRotateImage(src.cview(), r.view(), kRotateClockwise));
    ASSERT_TRUE(quickRotateImage(r.cview(), back.view(), kRotateCounterClockwise));
    EXPECT_EQ(back.bytes, src.bytes);
    EXPECT_EQ(0, std::memcmp(r.px(69, 0), src.px(0, 0), 4)); // top-left goes to top-right
}

TEST(Geometry, FlipsInPlace) {
    const Layout h = {{{2, 0}, {1, 0}, {0, 0}}, {{2, 1}, {1, 1}, {0, 1}}};
    const Layout v = {{{0, 1}, {1, 1}, {2, 1}}, {{0, 0}, {1, 0}, {2, 0}}};
    for (int bpp : kSizes) {
        const TestImage src = fixture(bpp);
        TestImage a = src, b = src;
        ASSERT_TRUE(horizontalFlipImage(a.view()));
        ASSERT_TRUE(verticalFlipImage(b.view()));
        expectLayout(a, src, h, "horizontal");
        expectLayout(b, src, v, "vertical");
        // Row padding is not part of the image.
        EXPECT_EQ(a.bytes[3 * bpp], 0);
        EXPECT_EQ(b.bytes[3 * bpp + 1], 0);
    }
}

TEST(Geometry, CropWithCornersEitherWay) {
    const Layout right2 = {{{1, 0}, {2, 0}}, {{1, 1}, {2, 1}}};
    const Layout oneRow = {{{0, 1}, {1, 1}, {2, 1}}};
    for (int bpp : kSizes) {
        const TestImage src = fixture(bpp);
        for (auto [l, t, r, b] : {std::tuple{1, 0, 3, 2}, {3, 2, 1, 0}, {1, 2, 3, 0}}) {
            TestImage d(2, 2, bpp);
            ASSERT_TRUE(cropImage(src.cview(), d.view(), l, t, r, b));
            expectLayout(d, src, right2, "crop");
        }
        TestImage row(3, 1, bpp);
        ASSERT_TRUE(cropImage(src.cview(), row.view(), 0, 1, 3, 2));
        expectLayout(row, src, oneRow, "crop row");
    }
}

TEST(Geometry, BadInputFailsAndWritesNothing) {
    const TestImage src = fixture(4);
    TestImage d22(2, 2, 4, 0x5A), d23(2, 3, 4, 0x5A), d32(3, 2, 4, 0x5A);
    auto untouched = [](const TestImage& t) {
        return std::all_of(t.bytes.begin(), t.bytes.end(), [](uint8_t v) { return v == 0x5A; });
    };
    // Crop rectangles outside the source, empty, or unlike the destination.
    for (auto [l, t, r, b] : {std::tuple{-1, 0, 1, 2},
                              {2, 0, 4, 2},
                              {1, 1, 3, 3},
                              {1, 0, 1, 2},
                              {0, 0, 2, 1},
                              {0, 0, 3, 2}})
        EXPECT_FALSE(cropImage(src.cview(), d22.view(), l, t, r, b)) << l << t << r << b;
    EXPECT_FALSE(cropImage({nullptr, 3, 2, 4, 12}, d22.view(), 0, 0, 2, 2));
    EXPECT_FALSE(cropImage(src.cview(), {d22.bytes.data(), 2, 2, 3, 8}, 0, 0, 2, 2));
    // Rotation codes and sizes.
    for (int32_t code : {-1, 3})
        EXPECT_FALSE(quickRotateImage(src.cview(), d23.view(), code));
    EXPECT_FALSE(quickRotateImage(src.cview(), d32.view(), kRotateClockwise));
    EXPECT_FALSE(quickRotateImage(src.cview(), d23.view(), kRotateHalf));
    EXPECT_FALSE(quickRotateImage(src.cview(), {d23.bytes.data(), 2, 3, 4, 7}, kRotateClockwise));
    // Flips.
    EXPECT_FALSE(horizontalFlipImage({nullptr, 3, 2, 4, 12}));
    EXPECT_FALSE(verticalFlipImage({d32.bytes.data(), 3, 0, 4, 12}));
    EXPECT_FALSE(horizontalFlipImage({d32.bytes.data(), 3, 2, 6, 18}));
    EXPECT_FALSE(verticalFlipImage({d32.bytes.data(), 3, 2, 4, 11}));
    EXPECT_TRUE(untouched(d22) && untouched(d23) && untouched(d32));
}

} // namespace
