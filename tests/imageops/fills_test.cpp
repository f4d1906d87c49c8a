// Fills, shapes, text, gradients, pan and warp through the exports.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/tool_arguments.h"
#include "corvex/corvex.h"
#include "engine/picture.h"
#include "engine/state.h"
#include "engine_fixture.h"
#include "imageops/fills.h"
#include "layer_pattern.h"

using namespace cvx;

namespace {

using Px = std::array<uint16_t, 4>;

// Most starting pixels carry the low byte 0x5A, so the expected values tell an untouched pixel
// (0x5A kept) from one that went through 8 bits, where the low byte is 0x00 or, in the alpha of
// some tools, 0xFF.
class Fills : public cvxtest::EngineTest {
  protected:
    // at() takes its row width from w, so a test that does not call picture() must set both
    // itself.
    int32_t w = 0, h = 0;
    // A w x h picture with layers 1 and 2, `current` selected, every pixel `fill`.
    void picture(int32_t w_, int32_t h_, int32_t current,
                 Px fill = {0xC85A, 0xC85A, 0xC85A, 0xC05A}) {
        w = w_;
        h = h_;
        CVX_CreateImage(nullptr, w, h, 8, 0);
        // A fatal assertion leaves only this helper; the calling test runs on after it.
        ASSERT_TRUE(pictureExists());
        CVX_CreateLayer(1, w, h);
        CVX_CreateLayer(2, w, h);
        CVX_SetLayerOptions(1, 1, 0, 100, "Normal"); // no alpha lock
        CVX_SetLayerOptions(2, 1, 0, 100, "Normal");
        CVX_SetLayer(current);
        // Both layers get the same pixels, so a check on the other layer shows whether a tool kept
        // to the selected one.
        for (int32_t l = 1; l <= 2; ++l)
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    set(l, x, y, fill);
    }
    uint16_t* at(int32_t layer, int32_t x, int32_t y) {
        // Rows follow each other without padding, four values per pixel: with w = 8, pixel (6, 1)
        // starts at (8 + 6) * 4 = 56. Nothing checks the range, so x and y must lie inside the
        // layer.
        return layerAt(layer)->pixels.data() + (static_cast<size_t>(y) * w + x) * 4;
    }
    void set(int32_t layer, int32_t x, int32_t y, Px v) {
        for (int c = 0; c < 4; ++c)
            at(layer, x, y)[c] = v[c];
    }
    Px get(int32_t layer, int32_t x, int32_t y) {
        const uint16_t* p = at(layer, x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    std::vector<uint16_t> pixels(int32_t layer) {
        const auto& b = layerAt(layer)->pixels;
        return {b.data(), b.data() + b.size()};
    }
    // The colours are 8-bit and go into the high byte, so 200 becomes 0xC85A; the alpha is taken
    // as a full 16-bit value.
    static Px rgb8(int r, int g, int b, uint16_t a) {
        return {uint16_t(r << 8 | 0x5A), uint16_t(g << 8 | 0x5A), uint16_t(b << 8 | 0x5A), a};
    }
    // Two colour regions (left A, right B) with an island of A inside B at (6, 1).
    void regions(int32_t current) {
        // picture() comes first because it creates the layers and sets w and h. All eight
        // neighbours of (6, 1) are B, so the island does not touch the left region even at a
        // corner.
        picture(8, 4, current);
        for (int32_t l = 1; l <= 2; ++l)
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 8; ++x)
                    set(l, x, y,
                        x < 4 || (x == 6 && y == 1) ? rgb8(10, 20, 30, 0xC05A)
                                                    : rgb8(200, 100, 50, 0xC05A));
    }
};

TEST_F(Fills, FindUnusedColor) {
    platform::OwnedImage img = platform::OwnedImage::allocate(256, 2, 4);
    for (size_t i = 0; i < img.bytes(); ++i)
        img.data()[i] = 7;
    EXPECT_EQ(imageops::findUnusedColor(img.view()), 0); // no black
    // Row 0 now holds 0x000000 to 0x0000FF, so the lowest free colour is 0x000100; byte 0 of a
    // pixel is the lowest byte of the result.
    for (int32_t x = 0; x < 256; ++x)
        img.data()[x * 4] = static_cast<uint8_t>(x), img.data()[x * 4 + 1] = 0,
                       img.data()[x * 4 + 2] = 0;
    EXPECT_EQ(imageops::findUnusedColor(img.view()), 0x000100);
    // Pixel 256 is the first of the second row. Its bytes (0, 1, 0) use up 0x000100, the answer
    // just given, and move the answer on by one.
    img.data()[256 * 4] = 0, img.data()[256 * 4 + 1] = 1, img.data()[256 * 4 + 2] = 0;
    EXPECT_EQ(imageops::findUnusedColor(img.view()), 0x000101);
    // Every colour once.
    platform::OwnedImage all = platform::OwnedImage::allocate(4096, 4096, 4);
    ASSERT_FALSE(all.empty());
    // 4096 x 4096 is exactly 2^24 pixels, so pixel i can hold colour i. The fourth byte varies too
    // and must not count as part of the colour.
    for (uint32_t i = 0; i < (1u << 24); ++i) {
        uint8_t* p = all.data() + size_t(i) * 4;
        p[0] = uint8_t(i), p[1] = uint8_t(i >> 8), p[2] = uint8_t(i >> 16), p[3] = uint8_t(i * 7);
    }
    EXPECT_EQ(imageops::findUnusedColor(all.view()), imageops::kNoUnusedColor);
    // This pixel held the bytes 0x56, 0x34, 0x12. Made black, a colour pixel 0 already has, it
    // leaves 0x123456 as the one free colour.
    all.data()[(0x123456u) * 4] = 0;
    all.data()[(0x123456u) * 4 + 1] = 0;
    all.data()[(0x123456u) * 4 + 2] = 0;
    EXPECT_EQ(imageops::findUnusedColor(all.view()), 0x123456);
}

// The replace modes take every pixel of the clicked colour, the island included; the flood modes
// stop at the border of the connected area. "Replace" keeps the alpha, "Flood" makes it opaque. On
// layer 1 "Flood to Alpha" fills like "Flood" instead of clearing, whereas "Replace to Alpha"
// clears there too.
TEST_F(Fills, FillModesTable) {
    const Px fillOpaque = {1 << 8, 2 << 8, 3 << 8, 65280};
    const Px clear = {0, 0, 0, 0};
    // The region colours with the low bytes gone, 0xC05A to 0xC000: pixels the fill does not take
    // go through 8 bits as well.
    const Px a = {10 << 8, 20 << 8, 30 << 8, 0xC000}, b = {200 << 8, 100 << 8, 50 << 8, 0xC000};
    const Px fillKept = {1 << 8, 2 << 8, 3 << 8, 0xC000};
    struct Case {
        const char* mode;
        int32_t layer;
        // Expected at (0, 0), (6, 1) and (7, 3): the clicked area, the island and the other
        // colour.
        Px left, island, right;
    } cases[] = {
        {"Replace", 2, fillKept, fillKept, b},    {"Replace", 1, fillKept, fillKept, b},
        {"Replace to Alpha", 2, clear, clear, b}, {"Replace to Alpha", 1, clear, clear, b},
        {"Flood", 2, fillOpaque, a, b},           {"Flood", 1, fillOpaque, a, b},
        {"Flood to Alpha", 2, clear, a, b},       {"Flood to Alpha", 1, fillOpaque, a, b},
    };
    for (const Case& c : cases) {
        regions(c.layer);
        EXPECT_EQ(CVX_IPLFloodFill(1, 2, 3, 1, 1, 0, c.mode), 1) << c.mode;
        EXPECT_EQ(get(c.layer, 0, 0), c.left) << c.mode << " " << c.layer;
        EXPECT_EQ(get(c.layer, 6, 1), c.island) << c.mode << " " << c.layer;
        EXPECT_EQ(get(c.layer, 7, 3), c.right) << c.mode << " " << c.layer;
        EXPECT_EQ(get(3 - c.layer, 0, 0), rgb8(10, 20, 30, 0xC05A)); // the other layer
    }
}

TEST_F(Fills, ToleranceTransparentClickAndRefusals) {
    // 1 percent allows a squared distance of 1950, the limit included. From (100, 100, 100) the
    // second pixel is 43 * 43 + 10 * 10 + 1 = 1950 away and is filled; the third is 44 * 44 + 4 *
    // 4 = 1952 away and is not.
    picture(3, 1, 2, rgb8(100, 100, 100, 0xFF5A));
    set(2, 1, 0, rgb8(143, 110, 101, 0xFF5A)); // distance^2 1950
    set(2, 2, 0, rgb8(144, 104, 100, 0xFF5A)); // 1952
    EXPECT_EQ(CVX_IPLFloodFill(0, 0, 0, 0, 0, 1, "Replace"), 1);
    EXPECT_EQ(get(2, 1, 0)[0], 0);
    EXPECT_EQ(get(2, 2, 0)[0], 144 << 8);
    // A transparent click stands for white.
    picture(2, 1, 2, rgb8(255, 255, 255, 0xFF5A));
    set(2, 0, 0, rgb8(5, 5, 5, 0x00FF));
    // The clicked pixel has an alpha high byte of 0, so the fill looks for white and not for the
    // stored (5, 5, 5). With tolerance 0 the white neighbour is replaced and the clicked pixel
    // keeps its colour.
    EXPECT_EQ(CVX_IPLFloodFill(9, 9, 9, 0, 0, 0, "Replace"), 1);
    EXPECT_EQ(get(2, 1, 0), (Px{9 << 8, 9 << 8, 9 << 8, 0xFF00}));
    EXPECT_EQ(get(2, 0, 0)[0], 5 << 8);
    // Unknown modes, NULL and points outside change nothing, low bytes included.
    picture(4, 3, 2);
    // The layer is 4 x 3, so x = 4 and y = 3 are the first positions outside.
    const auto before = pixels(2);
    struct Refusal {
        const char* mode;
        int32_t x, y;
    } refusals[] = {{"flood", 0, 0},
                    {nullptr, 0, 0},
                    {"Flood", 4, 0},
                    {"Flood", -1, 0},
                    {"Replace", 0, -1},
                    {"Replace to Alpha", 0, 3},
                    {"Flood to Alpha", INT32_MIN, 0}};
    for (const Refusal& r : refusals) {
        EXPECT_EQ(CVX_IPLFloodFill(1, 2, 3, r.x, r.y, 50, r.mode), 0);
        EXPECT_EQ(pixels(2), before);
    }
}

// The mode texts and the tolerance the fills and the wand share.
TEST(ToolArguments, ModeTextAndTolerance) {
    struct Text {
        const char* text;
        bool matches;
    } texts[] = {{"Flood", true}, {"flood", false}, {"Flood ", false},
                 {"Floo", false}, {"", false},      {nullptr, false}};
    for (const Text& t : texts)
        EXPECT_EQ(args::is(t.text, "Flood"), t.matches) << (t.text ? t.text : "null");
    // The percentage is held to 0..100 and scales 195075 = 3 * 255 * 255, the squared distance
    // from black to white, rounding down: 1 gives 1950.75 and so 1950, 50 gives 97537.5 and so
    // 97537.
    struct Tolerance {
        int32_t percent;
        uint32_t tolerance;
    } tolerances[] = {{INT32_MIN, 0}, {-1, 0},       {0, 0},        {1, 1950},          {50, 97537},
                      {99, 193124},   {100, 195075}, {101, 195075}, {INT32_MAX, 195075}};
    for (const Tolerance& t : tolerances)
        EXPECT_EQ(args::colourTolerance(t.percent), t.tolerance) << t.percent;
    // Checked while compiling, so colourTolerance has to stay usable in constant expressions.
    static_assert(args::colourTolerance(100) == args::kMaxColourDistance);
}

// The right and bottom edges are exclusive: 1 to 4 covers 1, 2 and 3. Only the low 8 bits of a
// colour argument count, so 0x1FF is 255.
TEST_F(Fills, Rectangle) {
    picture(6, 6, 2);
    EXPECT_EQ(CVX_IPLRectangle(0x1FF, 2, 3, 4, 4, 1, 1, 100), 1); // corners reversed, low bits
    EXPECT_EQ(get(2, 1, 1), (Px{255 << 8, 2 << 8, 3 << 8, 65535}));
    EXPECT_EQ(get(2, 3, 3), (Px{255 << 8, 2 << 8, 3 << 8, 65535}));
    // The alpha passes through its inverse: 0xC0 becomes 0x3F, and 65535 - 0x3F00 gives 0xC0FF.
    // Hence the low byte 0xFF, even outside the rectangle, while the colours end in 0x00.
    EXPECT_EQ(get(2, 4, 4), (Px{0xC800, 0xC800, 0xC800, 0xC0FF})); // outside
    EXPECT_EQ(get(2, 0, 2), (Px{0xC800, 0xC800, 0xC800, 0xC0FF}));
    // 50 %: tau = 0x3F after the inversion.
    picture(3, 3, 2, {100 << 8, 100 << 8, 100 << 8, 0xC05A});
    EXPECT_EQ(CVX_IPLRectangle(200, 0, 0, 0, 0, 3, 3, 50), 1);
    // Source-over blending with opacity o on a layer of alpha ad. The sums are divided by the new
    // alpha because colours are stored unweighted: red is (100 + 37.65) / 0.876 = 157, green and
    // blue are 43. The transparency is 31.5 before rounding, so a changed order of the arithmetic
    // could move the expected byte.
    const double ad = 1.0 - 63 / 255.0, o = 0.5, al = o + ad * (1 - o);
    const int r = int(std::floor((o * 200 + ad * (1 - o) * 100) / al + 0.5));
    const int g = int(std::floor((ad * (1 - o) * 100) / al + 0.5));
    const int tau = int(std::floor(255 * (1 - al) + 0.5));
    EXPECT_EQ(get(2, 1, 1), (Px{uint16_t(r << 8), uint16_t(g << 8), uint16_t(g << 8),
                                uint16_t(65535 - (tau << 8))}));
}

TEST_F(Fills, Ellipse) {
    // Colour comes blue, green, red; a box of width 1 still gets radius 1.
    picture(21, 21, 2, {0, 0, 0, 0});
    // Box 10..11 x 4..16: rx 1 (at least 1), ry 6, centre (11, 10), radii 1.5 x 6.5 of cover.
    EXPECT_EQ(CVX_IPLEllipse(30, 20, 10, 10, 4, 11, 16, 100), 1);
    // The arguments 30, 20, 10 land as 10, 20, 30. The layer was clear, so there is nothing to
    // blend with, and partial cover shows in the alpha alone.
    EXPECT_EQ(get(2, 11, 10), (Px{10 << 8, 20 << 8, 30 << 8, 65280}));
    for (int32_t x : {10, 12}) {
        const Px edge = get(2, x, 10); // nearly covered: the colour at a little less alpha
        EXPECT_EQ((Px{edge[0], edge[1], edge[2], 0}), (Px{10 << 8, 20 << 8, 30 << 8, 0}));
        EXPECT_GT(edge[3], 0xE000);
        EXPECT_LT(edge[3], 0xFF00);
    }
    // These points lie 3 columns beside the centre and 10 rows above it, beyond 1.5 and 6.5. They
    // stay 0 throughout, without the 0xFF that Rectangle leaves in the low byte of the alpha.
    EXPECT_EQ(get(2, 14, 10), (Px{0, 0, 0, 0}));
    EXPECT_EQ(get(2, 11, 0), (Px{0, 0, 0, 0}));
}

// Counts the pixels the letter covers fully and checks that right of x = 60 nothing but the low
// bytes is lost. Other values up to x = 60 are not judged, since the edge of a glyph may be partly
// covered.
TEST_F(Fills, Text) {
    picture(120, 70, 2, {200 << 8 | 0x5A, 200 << 8 | 0x5A, 200 << 8 | 0x5A, 0x805A});
    CVX_IPLText(10, 20, 30, 5, 5, 60, 1, 0, 0, "I");
    int full = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const Px p = get(2, x, y);
            if (p == Px{10 << 8, 20 << 8, 30 << 8, 65280}) {
                ++full;
            } else if (x > 60) {
                EXPECT_EQ(p, (Px{200 << 8, 200 << 8, 200 << 8, 0x8000})) << x << "," << y;
            }
        }
    EXPECT_GT(full, 100);
    // Empty, NULL and clipped-away text changes nothing.
    const auto before = pixels(2);
    CVX_IPLText(10, 20, 30, 5, 5, 60, 1, 0, 0, "");
    CVX_IPLText(10, 20, 30, 5, 5, 60, 1, 0, 0, nullptr);
    CVX_IPLText(10, 20, 30, 500, 5, 60, 1, 0, 0, "I");
    EXPECT_EQ(pixels(2), before);
    // 0xFF never occurs in UTF-8, so these bytes give letters only when each is read as one
    // character.
    CVX_IPLText(10, 20, 30, 5, 5, 60, 1, 0, 0, "\xC9\xFF"); // Latin-1
    EXPECT_NE(pixels(2), before);
}

TEST_F(Fills, Gradients) {
    // Linear, 2 colours, over an opaque layer: ends exact, middle between.
    picture(11, 1, 2, {0, 0, 0, 0xFF5A});
    EXPECT_EQ(CVX_IPLGradient(200, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 2, 0, 0, 10, 0, "Linear"), 1);
    EXPECT_EQ(get(2, 0, 0), (Px{200 << 8, 0, 0, 0xFFFF}));
    EXPECT_EQ(get(2, 10, 0), (Px{0, 0, 100 << 8, 0xFFFF}));
    EXPECT_NEAR(get(2, 5, 0)[0] >> 8, 100, 2);
    // n = 0 fades colour 1 in, n = 1 out, over a clear layer.
    for (int32_t n : {0, 1}) {
        picture(11, 1, 2, {0, 0, 0, 0});
        EXPECT_EQ(CVX_IPLGradient(50, 60, 70, 0, 0, 0, 0, 0, 0, 0, 0, 0, n, 0, 0, 10, 0, "Linear"),
                  1);
        // Fully transparent is not 0 after the alpha inversion: 65535 - (255 << 8) leaves 0xFF in
        // the low byte.
        const Px clearEnd = {0, 0, 0, 0xFF};
        const Px solid = {50 << 8, 60 << 8, 70 << 8, 0xFFFF};
        EXPECT_EQ(get(2, 0, 0), n == 0 ? clearEnd : solid) << n;
        EXPECT_EQ(get(2, 10, 0), n == 0 ? solid : clearEnd) << n;
    }
    // Four colours: the last stop at 99.
    picture(101, 1, 2, {0, 0, 0, 0xFF5A});
    EXPECT_EQ(CVX_IPLGradient(10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0, 4, 0, 0, 100, 0, "Linear"),
              1);
    // The axis is 100 long, so x reads as a percentage: the second colour sits exactly at 33, the
    // fourth at 99, and what follows keeps the fourth.
    EXPECT_EQ(get(2, 33, 0)[0], 20 << 8);
    EXPECT_EQ(get(2, 99, 0)[0], 40 << 8);
    EXPECT_EQ(get(2, 100, 0)[0], 40 << 8);
    // Radial by default (NULL kind too); a zero axis, a zero radius and n outside 0..4 change
    // nothing (no alpha inversion either).
    picture(9, 9, 2, {0, 0, 0, 0xFF5A});
    // The first point is the centre and the distance to the second is the radius, here 4, so (0,
    // 4) on the opposite side has reached the second colour.
    EXPECT_EQ(CVX_IPLGradient(255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 2, 4, 4, 8, 4, nullptr), 1);
    EXPECT_EQ(get(2, 4, 4)[0], 255 << 8);
    EXPECT_EQ(get(2, 0, 4)[2], 255 << 8);
    picture(9, 9, 2);
    const auto before = pixels(2);
    EXPECT_EQ(CVX_IPLGradient(255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 2, 4, 4, 4, 4, "Linear"), 0);
    EXPECT_EQ(CVX_IPLGradient(255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 2, 4, 4, 4, 4, "Radial"), 0);
    EXPECT_EQ(CVX_IPLGradient(255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 5, 0, 0, 8, 8, "Linear"), 0);
    EXPECT_EQ(CVX_IPLGradient(255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, -1, 0, 0, 8, 8, "Linear"), 0);
    EXPECT_EQ(pixels(2), before);
}

// The offset moves the content: pixel (x, y) comes from (x - dx, y - dy) of a source image that
// stays the same from pan to pan, so pans do not add up. The mode decides what a position outside
// that image gives.
TEST_F(Fills, PanModes) {
    picture(8, 5, 2);
    cvxtest::makePatternLayer(2, 8, 5);
    auto pat = [](int32_t x, int32_t y) {
        return Px{uint16_t(cvxtest::patternByte(2, x, y, 0) << 8),
                  uint16_t(cvxtest::patternByte(2, x, y, 1) << 8),
                  uint16_t(cvxtest::patternByte(2, x, y, 2) << 8),
                  uint16_t(cvxtest::patternByte(2, x, y, 3) << 8)};
    };
    const auto original = pixels(2);
    CVX_IPLPan(2, 1, 0, 0, 0, 0, 0); // no buffers: nothing
    EXPECT_EQ(pixels(2), original);
    // The result is the picture's height, 5, and not its width, 8.
    ASSERT_EQ(CVX_IPLAllocSrcBuffer32(), 5);
    ASSERT_EQ(CVX_IPLAllocDstBuffer32(), 1);
    // Mode 0 clears what is uncovered and ignores the colour 9, 9, 9, 9. (5, 3) comes from (3, 2),
    // while (1, 3) would need x = -1 and (4, 0) would need y = -1.
    CVX_IPLPan(2, 1, 0, 9, 9, 9, 9);
    EXPECT_EQ(get(2, 5, 3), pat(3, 2));
    EXPECT_EQ(get(2, 1, 3), (Px{0, 0, 0, 0}));
    EXPECT_EQ(get(2, 4, 0), (Px{0, 0, 0, 0}));
    // A fill between two pans uses its own image: the next pan starts from the same source.
    CVX_IPLRectangle(1, 2, 3, 0, 0, 8, 5, 100);
    CVX_IPLPan(-1, 0, 1, 0, 0, 0, 0); // wraps
    EXPECT_EQ(get(2, 0, 0), pat(1, 0));
    EXPECT_EQ(get(2, 7, 4), pat(0, 4));
    CVX_IPLPan(3, -2, 2, 0, 0, 0, 0); // repeats the edge
    // (0, 4) asks for (-3, 6), which is held to the nearest pixel of the picture, (0, 4).
    EXPECT_EQ(get(2, 0, 4), pat(0, 4));
    EXPECT_EQ(get(2, 5, 0), pat(2, 2));
    CVX_IPLPan(3, 0, 7, 1, 2, 3, 4); // fills with the colour
    EXPECT_EQ(get(2, 0, 0), (Px{1 << 8, 2 << 8, 3 << 8, 4 << 8}));
    EXPECT_EQ(get(2, 3, 1), pat(0, 1));
    // Offsets anywhere in int32: mode 0 uncovers everything, wrapping still lands exactly.
    CVX_IPLPan(INT32_MIN, INT32_MAX, 0, 0, 0, 0, 0);
    // x - dx is 2^31 + 3 here, more than an int32 holds.
    EXPECT_EQ(get(2, 3, 1), (Px{0, 0, 0, 0}));
    CVX_IPLPan(INT32_MIN, 0, 1, 0, 0, 0, 0); // -2^31 = -8 x 2^28: a whole number of turns
    EXPECT_EQ(get(2, 3, 1), pat(3, 1));
    // Pan is not weighted: it moves pixels into the protected area too.
    CVX_ClearMask(65535, 65535, 65535);
    CVX_IPLPan(0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(get(2, 3, 1), pat(3, 1));
    CVX_IPLFreeDstBuffer32();
    CVX_IPLPan(1, 0, 0, 0, 0, 0, 0);
    // Had the pan run, this pixel would hold pat(2, 1), whose first byte is 2 and not 3.
    EXPECT_EQ(get(2, 3, 1), pat(3, 1));
}

TEST_F(Fills, Warp) {
    picture(30, 30, 2);
    cvxtest::makePatternLayer(2, 30, 30);
    CVX_WarpPointToPoint(5, 5, 8, 9); // no buffers: nothing
    const auto original = pixels(2);
    EXPECT_EQ(pixels(2), original);
    ASSERT_EQ(CVX_IPLAllocSrcBuffer32(), 30);
    ASSERT_EQ(CVX_IPLAllocDstBuffer32(), 1);
    CVX_WarpPointToPoint(5, 5, 5, 5);
    const Px p55 = {uint16_t(cvxtest::patternByte(2, 5, 5, 0) << 8),
                    uint16_t(cvxtest::patternByte(2, 5, 5, 1) << 8),
                    uint16_t(cvxtest::patternByte(2, 5, 5, 2) << 8),
                    uint16_t(cvxtest::patternByte(2, 5, 5, 3) << 8)};
    EXPECT_EQ(get(2, 5, 5), p55);     // d = 0 copies (high bytes)
    CVX_WarpPointToPoint(5, 5, 8, 9); // |d| = 5, R = 10
    EXPECT_EQ(get(2, 8, 9), p55);
    // This pixel is 12 from the end point and more than 15 from the start, beyond R from either,
    // so it keeps its place and loses only its low byte.
    EXPECT_EQ(get(2, 20, 9)[0], cvxtest::patternByte(2, 20, 9, 0) << 8);
}

TEST_F(Fills, ProtectedAreaIsLeftByAllButPan) {
    picture(40, 30, 2);
    cvxtest::makePatternLayer(2, 40, 30);
    CVX_ClearMask(65535, 65535, 65535); // nothing selected
    // Without the buffers the warp below would do nothing anyway and would prove nothing about the
    // mask.
    ASSERT_EQ(CVX_IPLAllocSrcBuffer32(), 30);
    ASSERT_EQ(CVX_IPLAllocDstBuffer32(), 1);
    const auto before = pixels(2);
    // 100 percent accepts every colour, so only the mask holds the fill back.
    CVX_IPLFloodFill(1, 2, 3, 1, 1, 100, "Flood");
    CVX_IPLFloodFill(1, 2, 3, 1, 1, 100, "Replace to Alpha");
    CVX_IPLRectangle(1, 2, 3, 0, 0, 40, 30, 100);
    CVX_IPLEllipse(1, 2, 3, 0, 0, 40, 30, 100);
    CVX_IPLText(1, 2, 3, 0, 0, 20, 0, 0, 0, "Hello");
    CVX_IPLGradient(1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 2, 0, 0, 40, 30, "Linear");
    CVX_WarpPointToPoint(10, 10, 20, 15);
    EXPECT_EQ(pixels(2), before);
    CVX_IPLPan(1, 0, 0, 0, 0, 0, 0);
    EXPECT_NE(pixels(2), before);
}

// Sets w and h itself, because at() relies on them, and creates only layer 2.
TEST_F(Fills, EveryColourPictureReplaceToAlphaAndFlood) {
    // Each of the 2^24 colours once: no spare colour exists, and (0, 1, 0) is a real pixel.
    w = h = 4096;
    CVX_CreateImage(nullptr, w, h, 8, 0);
    ASSERT_TRUE(pictureExists());
    ASSERT_EQ(CVX_CreateLayer(2, w, h), 1);
    CVX_SetLayerOptions(2, 1, 0, 100, "Normal");
    CVX_SetLayer(2);
    uint16_t* p = layerAt(2)->pixels.data();
    // Spreads the index over the high bytes: i = 0x123456 gives 0x5600, 0x3400 and 0x1200. The
    // middle byte already stands at bits 8 to 15 and needs no shift.
    for (uint32_t i = 0; i < (1u << 24); ++i, p += 4) {
        p[0] = uint16_t((i & 0xFF) << 8), p[1] = uint16_t(i & 0xFF00),
        p[2] = uint16_t((i >> 8) & 0xFF00), p[3] = 0xFF00;
    }
    // Click on colour 0x000005 (pixel 5): only it becomes transparent, as (0, 0, 0, 0).
    EXPECT_EQ(CVX_IPLFloodFill(0, 0, 0, 5, 0, 0, "Replace to Alpha"), 1);
    EXPECT_EQ(get(2, 5, 0), (Px{0, 0, 0, 0}));
    EXPECT_EQ(get(2, 0, 0), (Px{0, 0, 0, 0xFF00}));
    // Pixel 0 is opaque black and pixel 256 holds (0, 1, 0). Both keep their alpha, so neither may
    // be taken for a mark of cleared pixels.
    EXPECT_EQ(get(2, 256 % 4096, 0), (Px{0, 1 << 8, 0, 0xFF00}));
    EXPECT_EQ(get(2, 6, 0), (Px{6 << 8, 0, 0, 0xFF00}));
    // "Flood" takes the single pixel; its neighbours keep their colours.
    EXPECT_EQ(CVX_IPLFloodFill(9, 8, 7, 100, 3, 0, "Flood"), 1);
    EXPECT_EQ(get(2, 100, 3), (Px{9 << 8, 8 << 8, 7 << 8, 0xFF00}));
    EXPECT_EQ(get(2, 101, 3)[0], 101 << 8);
}

} // namespace
