// Drawing into 8-bit images: colour matching, flood fill, rectangles, ellipses and text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/imaging/codecs.h"
#include "platform/imaging/drawing.h"
#include "test_image.h"

using namespace cvx::platform;

namespace {

// A packed image (TestImage) whose pixels are set from a list of bytes.
struct Img : cvx::test::TestImage {
    using TestImage::TestImage;
    // Writes as many bytes as the list holds, so the list must not be longer than a pixel.
    void set(int32_t x, int32_t y, std::initializer_list<uint8_t> v) {
        std::memcpy(px(x, y), v.begin(), v.size());
    }
};

TEST(ColorReplace, ToleranceIsTheSquaredDistanceInclusive) {
    Img img(3, 1, 4);
    img.set(0, 0, {100, 100, 100, 7});
    img.set(1, 0, {100 + 44, 100 - 3, 100 + 5, 8}); // 1936 + 9 + 25 = 1970
    img.set(2, 0, {100 + 44, 100, 100 + 3, 9});     // 1936 + 9 = 1945
    // The colours are read low byte first: 0x0A0B0C is stored as 12, 11, 10. With flag 0 the top
    // byte 0x55 is ignored and the pixel keeps its alpha of 7.
    ASSERT_TRUE(colorReplaceImage(img.view(), 0x646464, 0x0A0B0C | 0x55000000u, 1950, 0));
    EXPECT_EQ(std::vector<uint8_t>(img.px(0, 0), img.px(0, 0) + 4),
              (std::vector<uint8_t>{12, 11, 10, 7}));
    EXPECT_EQ(img.px(1, 0)[0], 144); // 1970 > 1950: kept
    // 1945 is within the tolerance of 1950, so this pixel is replaced.
    EXPECT_EQ(img.px(2, 0)[0], 12);
    // Flag 2 also writes the alpha byte.
    ASSERT_TRUE(colorReplaceImage(img.view(), 0x0A0B0C, 0x01020304, 0, 2));
    // Tolerance 0 asks for an exact match, which the pixel gives because the first call wrote
    // 0x0A0B0C there. Now 0x01020304 sets alpha to 1 as well.
    EXPECT_EQ(std::vector<uint8_t>(img.px(0, 0), img.px(0, 0) + 4),
              (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_FALSE(colorReplaceImage(ImageView{}, 0, 0, 0, 0));
}

TEST(FloodFill, FillsTheFourConnectedRegionOnly) {
    // Regions join through sides only: the island of 'a' at (3, 1)-(3, 2) touches the seed's
    // region at a corner alone. At tolerance 1950, 'c' (distance^2 1950 from 'a') joins and
    // 'b' (1952) does not.
    const char* rows[] = {"aacXaa", "aaXaXa", "aXaaXa", "aaXXaX", "bbbbbb"};
    // The pixels of 'a' behind the 'X' wall in the right-hand columns match the seed's colour but
    // can't be reached, so they stay out too.
    const bool region[5][6] = {{1, 1, 1, 0, 0, 0},
                               {1, 1, 0, 0, 0, 0},
                               {1, 0, 0, 0, 0, 0},
                               {1, 1, 0, 0, 0, 0},
                               {0, 0, 0, 0, 0, 0}};
    Img img(6, 5, 4, 255);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            switch (rows[y][x]) {
            case 'X':
                img.set(x, y, {0, 0, 0, 200});
                break;
            case 'a':
                img.set(x, y, {100, 100, 100, 200});
                break;
            case 'b':
                img.set(x, y, {144, 104, 100, 200});
                break; // 44^2 + 4^2
            default:
                img.set(x, y, {143, 110, 101, 200});
                break; // 43^2 + 10^2 + 1
            }
        }
    // Matching is against the seed's colour. The green fill sets byte 1 to 255, a value that no
    // pixel has beforehand, so the loop below can use that byte to tell filled pixels from others.
    ASSERT_TRUE(floodFillImage(img.view(), 0, 0, 0x00FF00, 1, 1950, 0));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(img.px(x, y)[1] == 255, region[y][x]) << x << "," << y;
            EXPECT_EQ(img.px(x, y)[3], 200);
        }
    // Seeds just outside the picture are refused: x = -1, x = 6 (the width) and y = 5 (the
    // height).
    EXPECT_FALSE(floodFillImage(img.view(), -1, 0, 0, 1, 0, 0));
    EXPECT_FALSE(floodFillImage(img.view(), 6, 0, 0, 1, 0, 0));
    EXPECT_FALSE(floodFillImage(img.view(), 0, 5, 0, 1, 0, 0));
}

TEST(FloodFill, LongMazeNeedsNoRecursion) {
    // A 1-pixel serpentine corridor through a 2001 x 2001 image.
    const int32_t n = 2001;
    Img img(n, n, 4, 0);
    // Even rows are open from side to side. Each odd row has one open pixel, at the right end
    // after row 0, at the left after row 2 and so on, so the only way through is along the full
    // length of each row.
    for (int32_t y = 0; y < n; y += 2) {
        std::memset(img.px(0, y), 255, static_cast<size_t>(n) * 4);
        if (y + 1 < n) std::memset(img.px((y / 2) % 2 ? 0 : n - 1, y + 1), 255, 4);
    }
    // One byte per pixel, zeroed here. The fill sets the reached ones to 1, so their sum is the
    // count.
    std::vector<uint8_t> marks(static_cast<size_t>(n) * n);
    ASSERT_TRUE(floodFillMarks(img.view(), 0, 0, 0, marks.data()));
    size_t count = 0;
    for (uint8_t m : marks)
        count += m;
    // 1001 open rows of 2001 pixels plus 1000 joints, 2004001 in all. A fill that called itself
    // for each pixel would go about that deep.
    EXPECT_EQ(count, static_cast<size_t>(n) * 1001 + 1000);
}

TEST(Rectangle, MixesByOpacityAndTransparency) {
    Img rgb(4, 4, 3, 100);
    // The corners come in reverse order and must be sorted: the rectangle covers 1 to 2 on both
    // axes. At opacity 0.5, 100 and 200 mix to 150.
    ASSERT_TRUE(fillTransparentRectOnImage(rgb.view(), 3, 3, 1, 1, 0xC8C8C8, 0.5, 0));
    EXPECT_EQ(rgb.px(1, 1)[0], 150);
    EXPECT_EQ(rgb.px(2, 2)[0], 150);
    EXPECT_EQ(rgb.px(3, 3)[0], 100); // right and bottom exclusive
    EXPECT_EQ(rgb.px(0, 1)[0], 100);
    Img rgba(2, 1, 4);
    // The fourth byte is transparency in this call, unlike the coverage alpha of the ellipse test
    // further down.
    rgba.set(0, 0, {100, 100, 100, 0});   // opaque (transparency 0)
    rgba.set(1, 0, {100, 100, 100, 255}); // clear
    // The rectangle reaches past each side and is clipped to the image. 0xC8 sets the low byte
    // alone, so bytes 1 and 2 of the colour are 0.
    ASSERT_TRUE(fillTransparentRectOnImage(rgba.view(), -5, -5, 99, 99, 0xC8, 0.5, 0));
    EXPECT_EQ(rgba.px(0, 0)[0], 150);
    EXPECT_EQ(rgba.px(0, 0)[3], 0);
    EXPECT_EQ(rgba.px(1, 0)[0], 200); // over clear: the colour itself at alpha 0.5
    // The 100 stored under a clear pixel must not leak into the result.
    EXPECT_EQ(rgba.px(1, 0)[1], 0);
    EXPECT_EQ(rgba.px(1, 0)[3], 128); // round(127.5)
}

TEST(Ellipse, ExactRuleTable) {
    // Box 10..20 x 10..16: rx 5, ry 3, centre (15, 13).
    struct Case {
        int32_t x, y;
        bool in;
    } cases[] = {{15, 13, true}, {20, 13, true}, {21, 13, false}, {10, 13, true},
                 {15, 10, true}, {15, 9, false}, {10, 10, false}, {19, 15, true}};
    Img img(32, 32, 3, 0);
    // The rule is wider than the plain ellipse equation: (19, 15) counts as inside although 16/25
    // + 4/9 is about 1.08. The box corner (10, 10) is still outside.
    ASSERT_TRUE(drawEllipseOnImage(img.view(), 0xFFFFFF, 15, 13, 5, 3, 1, 1.0, 0, 0, 2));
    for (const Case& c : cases)
        EXPECT_EQ(img.px(c.x, c.y)[0] == 255, c.in) << c.x << "," << c.y;
    // Radius 0 covers the centre pixel alone; huge radii clip without overflow.
    Img one(3, 3, 3, 0);
    ASSERT_TRUE(drawEllipseOnImage(one.view(), 0xFFFFFF, 1, 1, 0, 0, 1, 1.0, 0, 0, 2));
    EXPECT_EQ(one.px(1, 1)[0], 255);
    EXPECT_EQ(one.px(0, 1)[0], 0);
    Img big(4, 4, 3, 0);
    // The centre is the top left pixel, and centre plus radius is already the largest int32_t, so
    // one more step in 32 bits would overflow.
    ASSERT_TRUE(
        drawEllipseOnImage(big.view(), 0xFFFFFF, 0, 0, INT32_MAX, INT32_MAX, 1, 1.0, 0, 0, 2));
    EXPECT_EQ(big.px(3, 3)[0], 255);
    // Black drawn far outside: centre minus radius lies below INT32_MIN, and a wrapped value could
    // bring the shape back into view. The white pixel shows that nothing was drawn.
    ASSERT_TRUE(drawEllipseOnImage(big.view(), 0, INT32_MIN, INT32_MIN, 5, 5, 1, 1.0, 0, 0, 2));
    EXPECT_EQ(big.px(0, 0)[0], 255);
    EXPECT_FALSE(drawEllipseOnImage(big.view(), 0, 0, 0, -1, 1, 1, 1.0, 0, 0, 2));
}

TEST(Ellipse, CoverageModeIsExactInsideUntouchedOutsideAndSymmetric) {
    // An odd size of 41 puts the centre (20, 20) on the middle pixel, so x and 40 - x are mirror
    // positions.
    Img img(41, 41, 4);
    for (int32_t y = 0; y < 41; ++y)
        for (int32_t x = 0; x < 41; ++x)
            img.set(x, y, {10, 20, 30, 0});
    // The last argument is 4 here, where the table test passes 2: edge pixels get a partial alpha
    // instead of being in or out.
    ASSERT_TRUE(drawEllipseOnImage(img.view(), 0xFF4080C0u, 20, 20, 12, 8, 1, 1.0, 0, 0, 4));
    EXPECT_EQ(std::vector<uint8_t>(img.px(20, 20), img.px(20, 20) + 4),
              (std::vector<uint8_t>{0xC0, 0x80, 0x40, 255}));
    EXPECT_EQ(std::vector<uint8_t>(img.px(0, 0), img.px(0, 0) + 4),
              (std::vector<uint8_t>{10, 20, 30, 0}));
    // The top is at 20 - 8 = 12, so row 10 must be untouched.
    EXPECT_EQ(img.px(20, 10)[3], 0); // two rows above the top
    int partial = 0;
    for (int32_t y = 0; y < 41; ++y)
        for (int32_t x = 0; x < 41; ++x) {
            const int a = img.px(x, y)[3];
            if (a > 0 && a < 255) ++partial;
            // cairo's sample grid is not mirror-symmetric: mirrored edge pixels differ a little.
            EXPECT_NEAR(a, img.px(40 - x, y)[3], 6);
            EXPECT_NEAR(a, img.px(x, 40 - y)[3], 6);
        }
    // Requires a fair number of soft edge pixels; a hard-edged ellipse would have none.
    EXPECT_GT(partial, 20);
}

TEST(Text, GlyphCoverageMixesAndClips) {
    Img img(200, 60, 3, 200);
    ASSERT_TRUE(drawSmoothTextOnRGB(img.view(), "Hl", 40, 0, 4, 10, 5, 200, 60, 0, 0, 0x102030));
    int full = 0, changed = 0;
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            const uint8_t* p = img.px(x, y);
            // Changed pixels include the partly covered ones; full counts those that hold exactly
            // the text colour 0x102030, stored low byte first.
            if (p[0] != 200) ++changed;
            if (p[0] == 0x30 && p[1] == 0x20 && p[2] == 0x10) ++full;
            if (x < 10 || y < 5) {
                EXPECT_EQ(p[0], 200);
            }
        }
    EXPECT_GT(full, 50);
    // More changed than full pixels means that glyph edges are blended and not just switched on.
    EXPECT_GT(changed, full);
    // Clipped to the rectangle: nothing right of x = 20.
    Img clip(200, 60, 3, 200);
    // The rectangle starts at x = 10 and is 10 wide, so column 19 is the last that may change.
    ASSERT_TRUE(drawSmoothTextOnRGB(clip.view(), "HHHH", 40, 1, 4, 10, 5, 10, 60, 0, 0, 0));
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 20; x < 200; ++x)
            ASSERT_EQ(clip.px(x, y)[0], 200);
    // Empty text draws nothing; invalid UTF-8 is read as Latin-1; far away draws nothing.
    Img same(50, 50, 3, 7);
    EXPECT_TRUE(drawSmoothTextOnRGB(same.view(), "", 20, 0, 4, 0, 0, 50, 50, 0, 0, 0));
    EXPECT_TRUE(
        drawSmoothTextOnRGB(same.view(), "A", 20, 0, 4, INT32_MIN, INT32_MAX, 50, 50, 0, 0, 0));
    // Checked after both calls, so it covers the empty text and the far position together.
    EXPECT_EQ(same.bytes, std::vector<uint8_t>(same.bytes.size(), 7));
    // The two bytes are not valid UTF-8, yet the call must succeed and draw something.
    EXPECT_TRUE(drawSmoothTextOnRGB(same.view(), "\xE9\xFF", 20, 0, 4, 0, 0, 50, 50, 0, 0, 0));
    EXPECT_NE(same.bytes, std::vector<uint8_t>(same.bytes.size(), 7));
    EXPECT_FALSE(drawSmoothTextOnRGB(same.view(), nullptr, 20, 0, 4, 0, 0, 50, 50, 0, 0, 0));
}

TEST(Text, LinesBreakOnlyAtNewline) {
    // Draws black text on white and returns the lowest row with ink, or -1 if there is none, so a
    // line break shows as a larger result.
    auto rows = [](const char* text) {
        Img img(300, 120, 3, 255);
        EXPECT_TRUE(drawSmoothTextOnRGB(img.view(), text, 20, 0, 4, 0, 0, 300, 120, 0, 0, 0));
        int32_t last = -1;
        for (int32_t y = 0; y < 120; ++y)
            for (int32_t x = 0; x < 300; ++x)
                if (img.px(x, y)[0] != 255) last = y;
        return last;
    };
    const int32_t one = rows("Hx");
    // More than 10 rows lower at text size 20 can only come from a second line, not from
    // differences between glyph shapes.
    EXPECT_GT(rows("H\nx"), one + 10);
    EXPECT_LT(rows("H\rx"), one + 10); // a carriage return is no line break
}

TEST(Combine, InverseOfTheSplit) {
    Img rgba(3, 2, 4);
    // Values run from 0 to 161 without repeating, so a swapped channel or pixel would break the
    // comparison.
    for (size_t i = 0; i < rgba.bytes.size(); ++i)
        rgba.bytes[i] = static_cast<uint8_t>(i * 7);
    Img rgb(3, 2, 3), a(3, 2, 1), back(3, 2, 4);
    ImageView av = a.view();
    ASSERT_TRUE(splitRGBAToRGBPlusA(rgba.view(), rgb.view(), &av));
    ConstImageView ac = a.view();
    ASSERT_TRUE(combineRGBAndAToRGBA(rgb.view(), &ac, back.view(), 255));
    EXPECT_EQ(back.bytes, rgba.bytes);
    // Without an alpha plane, the last argument becomes the alpha of each pixel.
    ASSERT_TRUE(combineRGBAndAToRGBA(rgb.view(), nullptr, back.view(), 9));
    EXPECT_EQ(back.px(2, 1)[3], 9);
    EXPECT_FALSE(combineRGBAndAToRGBA(rgb.view(), nullptr, Img(2, 2, 4).view(), 9));
}

TEST(Combine, SplitAndCombineRefuseMismatchedImagesWritingNothing) {
    // The fitting planes are 3 x 2 x 3 and 3 x 2 x 1; each case departs from them in one number,
    // so a single missing check makes a named case fail.
    struct Case {
        const char* name;
        int32_t rgbW, rgbH, rgbBpp, alphaW, alphaH, alphaBpp;
    };
    const Case cases[] = {
        {"rgb narrower", 2, 2, 3, 3, 2, 1},   {"rgb shorter", 3, 1, 3, 3, 2, 1},
        {"rgb of 4 bytes", 3, 2, 4, 3, 2, 1}, {"alpha narrower", 3, 2, 3, 2, 2, 1},
        {"alpha shorter", 3, 2, 3, 3, 1, 1},  {"alpha of 3 bytes", 3, 2, 3, 3, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Different fills for the three images make a stray write from one into another visible.
        Img rgba(3, 2, 4, 40), rgb(c.rgbW, c.rgbH, c.rgbBpp, 50),
            a(c.alphaW, c.alphaH, c.alphaBpp, 60);
        // Copies taken before the calls: a refusal has to come before the first write, not halfway
        // through.
        const Img rgbBefore = rgb, aBefore = a, rgbaBefore = rgba;
        ImageView av = a.view();
        EXPECT_FALSE(splitRGBAToRGBPlusA(rgba.view(), rgb.view(), &av));
        ConstImageView ac = a.view();
        EXPECT_FALSE(combineRGBAndAToRGBA(rgb.view(), &ac, rgba.view(), 255));
        EXPECT_EQ(rgb.bytes, rgbBefore.bytes);
        EXPECT_EQ(a.bytes, aBefore.bytes);
        EXPECT_EQ(rgba.bytes, rgbaBefore.bytes);
    }
}

} // namespace
