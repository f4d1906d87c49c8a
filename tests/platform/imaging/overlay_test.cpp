/*
 * Exercises overlayImage, which draws a source onto a destination at a signed offset with an
 * opacity and a mode. Small images with known bytes go in, and the destination buffer is then
 * compared with values computed from the offset or worked out by hand. The cases run from clipping
 * in replace mode through mixing by opacity and by alpha to refused input. A source lying wholly
 * outside the destination counts as success with nothing written, while bad arguments return
 * false.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/imaging/imaging.h"
#include "test_image.h"

using namespace cvx::platform;
using namespace cvx::platform::imaging;
using cvx::test::TestImage;

namespace {

// Byte b of pixel (x, y) of a source: 100 + 10 * (y * w + x) + b.
TestImage source(int w, int h, int bpp) {
    // The largest byte, for 2 x 2 pixels of 8 bytes, is 100 + 30 + 7 = 137, so nothing wraps.
    // Pixels are 10 apart and hold at most 8 bytes, so no two bytes are equal and a misplaced copy
    // shows.
    TestImage img(w, h, bpp);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < bpp; ++b)
                img.px(x, y)[b] = static_cast<uint8_t>(100 + 10 * (y * w + x) + b);
    return img;
}

TEST(Overlay, ReplaceClipsAtAnyOffset) {
    struct Case {
        int x, y;
    };
    // The last three offsets leave no overlap with the 3 x 2 destination, yet the call must still
    // return true.
    const Case offsets[] = {{-1, -1}, {0, 0}, {2, 1}, {-2, 0}, {1, -1}, {3, 0}, {0, 2}, {-5, -5}};
    for (int bpp : {1, 2, 3, 4, 8}) {
        const TestImage src = source(2, 2, bpp);
        for (const Case& c : offsets) {
            TestImage dst(3, 2, bpp, 7, 1);
            ASSERT_TRUE(overlayImage(dst.view(), src.cview(), c.x, c.y, 1.0, kOverlayReplace));
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x) {
                    // Maps a destination pixel back to the source: at offset (-2, 0) every sx is
                    // at least 2, so nothing is drawn, while at (2, 1) only destination (2, 1)
                    // takes source (0, 0).
                    const int sx = x - c.x, sy = y - c.y;
                    const bool inside = sx >= 0 && sx < 2 && sy >= 0 && sy < 2;
                    for (int b = 0; b < bpp; ++b)
                        EXPECT_EQ(dst.px(x, y)[b], inside ? src.px(sx, sy)[b] : 7)
                            << "bpp " << bpp << " offset " << c.x << "," << c.y;
                }
            EXPECT_EQ(dst.bytes[3 * bpp], 7); // row padding untouched
        }
    }
}

TEST(Overlay, ReplaceAtNegativeOffsetTakesTheSourceCorner) {
    const TestImage src = source(2, 2, 8);
    TestImage dst(3, 2, 8);
    ASSERT_TRUE(overlayImage(dst.view(), src.cview(), -1, -1, 1.0, kOverlayReplace));
    EXPECT_EQ(0, std::memcmp(dst.px(0, 0), src.px(1, 1), 8));
    EXPECT_EQ(dst.px(1, 0)[0], 0);
}

// Adding the source width of 2 to the largest offset does not fit in 32 bits, so clipping must not
// wrap round into the image.
TEST(Overlay, OffsetsNearTheIntegerLimitsWriteNothing) {
    const TestImage src = source(2, 2, 4);
    TestImage dst(3, 2, 4, 9);
    for (int32_t v : {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()})
        EXPECT_TRUE(overlayImage(dst.view(), src.cview(), v, v, 1.0, kOverlayReplace));
    EXPECT_TRUE(std::all_of(dst.bytes.begin(), dst.bytes.end(), [](uint8_t b) { return b == 9; }));
}

TEST(Overlay, PartialOpacityMixes) {
    TestImage src(1, 1, 1, 200), dst(1, 1, 1, 100);
    ASSERT_TRUE(overlayImage(dst.view(), src.cview(), 0, 0, 0.25, kOverlayReplace));
    // 100 + (200 - 100) x 0.25 = 125.
    EXPECT_EQ(dst.bytes[0], 125);
}

TEST(Overlay, ByAlpha) {
    // Source: opaque red, half-transparent green, transparent blue. Destination: opaque grey.
    TestImage src(3, 1, 4), dst(3, 1, 4);
    const uint8_t s[12] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0};
    std::memcpy(src.bytes.data(), s, 12);
    for (int i = 0; i < 3; ++i) {
        const uint8_t g[4] = {100, 100, 100, 255};
        std::memcpy(dst.px(i, 0), g, 4);
    }
    ASSERT_TRUE(overlayImage(dst.view(), src.cview(), 0, 0, 1.0, kOverlayAlpha));
    // 128/255 of green over grey: 100 + (255 - 100) * 0.50196 = 177.8 -> 178; 100 * 0.498 = 49.8
    // -> 50.
    EXPECT_EQ(dst.bytes,
              (std::vector<uint8_t>{255, 0, 0, 255, 50, 178, 50, 255, 100, 100, 100, 255}));

    // Onto a transparent destination the source arrives as it is.
    TestImage clear(3, 1, 4);
    ASSERT_TRUE(overlayImage(clear.view(), src.cview(), 0, 0, 1.0, kOverlayAlpha));
    // Only the first two pixels are compared whole. The third is transparent on both sides, so
    // just its alpha is checked, below.
    EXPECT_EQ(std::vector<uint8_t>(clear.bytes.begin(), clear.bytes.begin() + 8),
              (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 128}));
    EXPECT_EQ(clear.bytes[11], 0);

    // 16-bit channels: an opaque source at opacity 0.5 over transparent gives half alpha.
    TestImage s16(1, 1, 8), d16(1, 1, 8);
    // Colours are 1000, 2000 and 3000 under full alpha. Opacity scales only the alpha, 65535 x 0.5
    // = 32767.5, rounded to 32768; the colours come out undimmed.
    for (int c = 0; c < 4; ++c)
        s16.setChannel(0, 0, c, c == 3 ? 65535 : 1000 * (c + 1));
    ASSERT_TRUE(overlayImage(d16.view(), s16.cview(), 0, 0, 0.5, kOverlayAlpha));
    EXPECT_EQ(d16.channel(0, 0, 0), 1000u);
    EXPECT_EQ(d16.channel(0, 0, 2), 3000u);
    EXPECT_EQ(d16.channel(0, 0, 3), 32768u);
}

TEST(Overlay, BadInputFails) {
    const TestImage src = source(2, 2, 4);
    TestImage dst(3, 2, 4, 9), dst3(3, 2, 3, 9);
    EXPECT_FALSE(overlayImage(dst.view(), src.cview(), 0, 0, 1.0, 2));
    // NaN compares false with every bound, so a plain range test on opacity would let it through.
    EXPECT_FALSE(overlayImage(dst.view(), src.cview(), 0, 0, std::nan(""), 0));
    EXPECT_FALSE(overlayImage(dst3.view(), src.cview(), 0, 0, 1.0, 0));
    EXPECT_FALSE(overlayImage(dst.view(), {nullptr, 2, 2, 4, 8}, 0, 0, 1.0, 0));
    EXPECT_FALSE(overlayImage(dst.view(), {src.bytes.data(), 2, 2, 4, 7}, 0, 0, 1.0, 0));
    // The source starts at the destination's second pixel and shares its rows, so the two overlap
    // in memory.
    EXPECT_FALSE(overlayImage({dst.bytes.data(), 3, 2, 4, 12}, {dst.bytes.data() + 4, 2, 2, 4, 12},
                              0, 0, 1.0, 0));
    EXPECT_TRUE(std::all_of(dst.bytes.begin(), dst.bytes.end(), [](uint8_t b) { return b == 9; }));
}

} // namespace
