// The selection tools: ellipse, rectangle and magic wand.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "corvex/corvex.h"
#include "engine/picture.h"
#include "engine/state.h"
#include "engine_fixture.h"

using namespace cvx;

namespace {

// Runs the mask tools through the public C calls and reads the outcome straight from engine state.
// A test puts a picture with a layer in slot 2 in place, fills the selection mask with a marker
// value, runs a tool and compares single mask entries; the wand tests also paint the layer first.
// The helpers index rows by the stored width, so it must match the picture before they are used.
class Tools : public cvxtest::EngineTest {
  protected:
    int32_t w = 0, h = 0;
    // The marker 0x1234 has a non-zero low byte so that an untouched entry (still 0x1234) can be
    // told from a requantized one (0x1200).
    void picture(int32_t w_, int32_t h_) {
        w = w_;
        h = h_;
        CVX_CreateImage(nullptr, w, h, 8, 0);
        ASSERT_TRUE(pictureExists());
        CVX_CreateLayer(2, w, h);
        CVX_SetLayer(2);
        fillMask(0x1234);
    }
    void fillMask(uint16_t v) {
        auto& m = state().selection.mask;
        std::fill(m.data(), m.data() + m.size(), v);
    }
    uint16_t mask(int32_t x, int32_t y) { return state().selection.mask[size_t(y) * w + x]; }
    void setPx(int32_t x, int32_t y, std::array<uint16_t, 4> v) {
        uint16_t* p = layerAt(2)->pixels.data() + (size_t(y) * w + x) * 4;
        for (int c = 0; c < 4; ++c)
            p[c] = v[c];
    }
    std::vector<uint16_t> layer() {
        const auto& b = layerAt(2)->pixels;
        return {b.data(), b.data() + b.size()};
    }
};

TEST_F(Tools, ShapesAtLevels) {
    // Level is the percentage taken off full: 40 leaves 255 x 60 / 100 = 153, stored as 153 x 256
    // = 39168. Levels beyond 0..100 act as the nearest end.
    struct Case {
        int32_t level;
        uint16_t inside;
    } cases[] = {{0, 0xFFFF}, {40, 39168}, {100, 0}, {-5, 0xFFFF}, {900, 0}};
    for (const Case& c : cases) {
        picture(30, 20);
        // Once sorted, the corners cover x 2..11 and y 3..7.
        CVX_IPLMaskRectangle(12, 8, 2, 3, c.level); // corners in any order
        EXPECT_EQ(mask(2, 3), c.inside) << c.level;
        EXPECT_EQ(mask(11, 7), c.inside);
        EXPECT_EQ(mask(12, 8), 0x1200); // right and bottom exclusive
        EXPECT_EQ(mask(0, 0), 0x1200);
        picture(30, 20);
        CVX_IPLMaskEllipse(10, 10, 20, 16, c.level); // rx 5, ry 3, centre (15, 13)
        EXPECT_EQ(mask(15, 13), c.inside) << c.level;
        // The ellipse includes its extreme point, 15 + 5 = 20, where the rectangle leaves out its
        // far edge.
        EXPECT_EQ(mask(20, 13), c.inside);
        EXPECT_EQ(mask(21, 13), 0x1200);
        EXPECT_EQ(mask(10, 10), 0x1200);
    }
    // A box of width 0 is radius 0: one column.
    picture(10, 10);
    CVX_IPLMaskEllipse(4, 2, 4, 6, 0);
    EXPECT_EQ(mask(4, 4), 0xFFFF);
    EXPECT_EQ(mask(5, 4), 0x1200);
    // High byte 0xFF reads 0xFFFF afterwards; far-away shapes only requantize.
    picture(10, 10);
    fillMask(0xFF12);
    CVX_IPLMaskRectangle(INT32_MIN, INT32_MIN, -1, -1, 0);
    CVX_IPLMaskEllipse(INT32_MAX - 4, 0, INT32_MAX, 4, 0);
    EXPECT_EQ(mask(3, 3), 0xFFFF);
}

TEST_F(Tools, WandModes) {
    // Left half red, right half blue with an island of red at (7, 2); (2, 3) near red.
    picture(10, 5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 10; ++x)
            setPx(x, y,
                  x < 5 || (x == 7 && y == 2) ? std::array<uint16_t, 4>{0xC8AA, 0, 0, 0xFF00}
                                              : std::array<uint16_t, 4>{0, 0, 0xC8AA, 0xFF00});
    setPx(2, 3, {0xC000, 0x0500, 0, 0xFF00}); // distance^2 64 + 25 = 89
    // The low bytes 0xAA would expose a layer that the wand had rounded and written back.
    const auto pixels = layer();
    // The last four fields are expected at (0, 0), (7, 2), (9, 4) and (2, 3). Mode names are
    // case-sensitive; an unknown or null one leaves the mask alone.
    struct Case {
        const char* mode;
        int32_t tolerance, level;
        uint16_t near, island, blue, nearRed;
    } cases[] = {
        {"Contiguous", 0, 0, 0xFF00, 0x1234, 0x1234, 0x1234},
        {"Contiguous", 1, 40, 39168, 0x1234, 0x1234, 39168}, // 89 <= 1950
        {"Non-Contiguous", 0, 0, 0xFF00, 0xFF00, 0x1234, 0x1234},
        {"Color Range", 5, 100, 0, 0, 0x1234, 0},
        {"Luminance Range", 1, 0, 0xFF00, 0xFF00, 0xFF00, 0xFF00}, // levels 66, 66, 65
        {"Hue Range", 1, 0, 0xFF00, 0xFF00, 0x1234, 0xFF00},
        {"contiguous", 100, 0, 0x1234, 0x1234, 0x1234, 0x1234},
        {nullptr, 100, 0, 0x1234, 0x1234, 0x1234, 0x1234},
    };
    for (const Case& c : cases) {
        fillMask(0x1234);
        CVX_IPLMaskWand(1, 1, c.tolerance, c.level, c.mode);
        const char* name = c.mode ? c.mode : "null";
        EXPECT_EQ(mask(0, 0), c.near) << name;
        EXPECT_EQ(mask(7, 2), c.island) << name;
        EXPECT_EQ(mask(9, 4), c.blue) << name;
        EXPECT_EQ(mask(2, 3), c.nearRed) << name;
        EXPECT_EQ(layer(), pixels) << name;
    }
    // Points outside change nothing.
    for (auto [x, y] :
         {std::pair{10, 0}, std::pair{0, 5}, std::pair{-1, 0}, std::pair{0, INT32_MIN}}) {
        fillMask(0x1234);
        CVX_IPLMaskWand(x, y, 100, 0, "Non-Contiguous");
        EXPECT_EQ(mask(0, 0), 0x1234);
    }
}

TEST_F(Tools, WandOnTransparentPixelSelectsNearWhite) {
    picture(3, 1);
    setPx(0, 0, {0, 0, 0, 0x00FF});                      // transparent: counts as white
    setPx(1, 0, {230 << 8, 230 << 8, 230 << 8, 0xFF00}); // 25 <= trunc(10 x 2.56)
    // 255 - 229 = 26 is one over the limit of 25, so this pixel stays out.
    setPx(2, 0, {229 << 8, 229 << 8, 229 << 8, 0xFF00});
    CVX_IPLMaskWand(0, 0, 10, 0, "Color Range");
    EXPECT_EQ(mask(1, 0), 0xFF00);
    EXPECT_EQ(mask(2, 0), 0x1234);
}

TEST_F(Tools, WandOnEveryColourPicture) {
    // 4096 x 4096 = 2^24 pixels, one for each 8-bit RGB colour. The size is set by hand because
    // picture() is not called here.
    w = h = 4096;
    CVX_CreateImage(nullptr, w, h, 8, 0);
    ASSERT_TRUE(pictureExists());
    ASSERT_EQ(CVX_CreateLayer(2, w, h), 1);
    CVX_SetLayer(2);
    uint16_t* p = layerAt(2)->pixels.data();
    // The pixel index is the colour: bits 0-7 red, 8-15 green, 16-23 blue. At tolerance 0 just one
    // pixel can match.
    for (uint32_t i = 0; i < (1u << 24); ++i, p += 4) {
        p[0] = uint16_t((i & 0xFF) << 8), p[1] = uint16_t(i & 0xFF00),
        p[2] = uint16_t((i >> 8) & 0xFF00), p[3] = 0xFF00;
    }
    fillMask(0x1234);
    CVX_IPLMaskWand(5, 0, 0, 0, "Non-Contiguous");
    EXPECT_EQ(mask(5, 0), 0xFF00);
    EXPECT_EQ(mask(0, 0), 0x1234);
    EXPECT_EQ(mask(256, 0), 0x1234); // the colour (0, 1, 0)
    // Pixel (9, 9) has red 9 and its right neighbour red 10, enough to stop the fill.
    CVX_IPLMaskWand(9, 9, 0, 0, "Contiguous");
    EXPECT_EQ(mask(9, 9), 0xFF00);
    EXPECT_EQ(mask(10, 9), 0x1234);
}

} // namespace
