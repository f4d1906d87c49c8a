/*
 * Checks the computed dab mask: disc shape, soft edge, inversion, opacity, and what a tool call
 * resets or stores. Each test opens a picture, sets a size and then applies a tool, because the
 * mask is built by the tool call from the size in force at that moment. Results are read from the
 * shared brush state, whose mask rows are dabLimit entries long whatever the brush size.
 */
#include <cmath>
#include <limits>

#include "base/last_error.h"
#include "brush/tool.h"
#include "brush_fixture.h"

namespace cvx::test {
namespace {

using MaskTest = BrushTest;

uint16_t maskAt(int32_t r, int32_t c) {
    return state().brush.dabMask[static_cast<std::size_t>(r) * state().picture.dabLimit + c];
}

// The root is rounded down: 1413 squared is 1996569, just above 1996002, so the answer is 1412.
// The last case lies one below the square of 67108864.
TEST_F(MaskTest, IntegerSquareRootIsExact) {
    const std::pair<uint64_t, uint32_t> cases[] = {
        {0, 0}, {1, 1}, {3, 1},          {4, 2},
        {8, 2}, {9, 3}, {1996002, 1412}, {(1ull << 52) - 1, 67108863}};
    for (auto [n, r] : cases)
        EXPECT_EQ(brush::isqrt(n), r) << n;
}

// The shapes agree with a rounded-down distance from (2, 2) that must be less than half the size.
// At size 5 a corner has isqrt(8) = 2, below 2.5, so it is filled; at size 4 row 0 has a distance
// of at least 2, not below 2, so it stays empty.
TEST_F(MaskTest, HardDiscsOfSmallSizes) {
    picture(8, 8, 8);
    CVX_SetSize(5);
    plainTool();
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(maskAt(r, c), 65535) << r << c; // corners too

    CVX_SetSize(4);
    plainTool();
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const bool inside = r >= 1 && r < 4 && c >= 1 && c < 4;
            EXPECT_EQ(maskAt(r, c), inside ? 65535 : 0) << r << c;
        }
}

// At size 16 the cone falls in eighths from the centre (8, 8): one step out is 65535 * 7 / 8 =
// 57343 rounded down, and inverted it is 65535 / 8 = 8191.
TEST_F(MaskTest, SoftConeAndItsInversion) {
    picture(8, 8, 20);
    CVX_SetSize(16);
    const int32_t d[] = {0, 1, 2, 4, 7};
    const uint16_t cone[] = {65535, 57343, 49151, 32767, 8191};
    const uint16_t inverted[] = {0, 8191, 16383, 32767, 57343};
    plainTool(1.0f, 255);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(maskAt(8, 8 + d[i]), cone[i]) << d[i];
    EXPECT_EQ(maskAt(8, 0), 0); // d = 8 is not inside the radius 8
    plainTool(1.0f, 255, 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(maskAt(8, 8 + d[i]), inverted[i]) << d[i];

    plainTool(1.0f, 0, 1); // hard and inverted: nothing
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(maskAt(r, c), 0);
}

// Opacity is held to 0 to 1 and NaN counts as 0. Half opacity gives 32767 because 32767.5 is
// rounded down.
TEST_F(MaskTest, OpacityScalesAndIsLimited) {
    picture(8, 8, 8);
    CVX_SetSize(5);
    const struct {
        float opacity;
        uint16_t value;
    } cases[] = {{1.0f, 65535},
                 {0.5f, 32767},
                 {1.5f, 65535},
                 {-1.0f, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 65535}};
    for (const auto& c : cases) {
        plainTool(c.opacity);
        EXPECT_EQ(maskAt(2, 2), c.value) << c.opacity;
        EXPECT_EQ(maskAt(0, 4), c.value) << c.opacity;
    }
}

// The tool call returns the mix mode to 32 but keeps the amount, and stores the blend values as
// rests: 256 - 40 = 216 and 256 - 30 = 226.
TEST_F(MaskTest, ToolClearsTheWholeMaskAndResetsOneShotsAndMixMode) {
    picture(8, 8, 12);
    CVX_SetSize(12);
    plainTool();
    CVX_SetSize(3);
    CVX_SetMixMode(33, 200);
    CVX_SetEraseModeOn();
    CVX_SetMaskMakerOn();
    CVX_TempDisableBlend();
    CVX_SetTool(1.0f, 0, 0, 0, 0, 0, 0, 40, 30, 1, 9, 0, 9, nullptr, "", 0);
    EXPECT_EQ(maskAt(11, 11), 0);
    EXPECT_EQ(maskAt(1, 1), 65535);
    EXPECT_EQ(brush().mixMode, 32);
    EXPECT_EQ(brush().mixAmount, 200);
    EXPECT_EQ(brush().blendStrengthRest, 216);
    EXPECT_EQ(brush().blendPrimaryColorRest, 226);
    EXPECT_EQ(brush().blendRemix, 1);
    EXPECT_EQ(brush().eraseModeOn + brush().maskMakerOn + brush().tempDisableBlend, 0);
}

// Settings are stored before the missing picture makes the call fail. The byte settings agree with
// keeping the low eight bits: 0x1FF becomes 255 and 0x100 becomes 0.
TEST_F(MaskTest, ToolWithoutAPictureStoresSettingsThenFails) {
    CVX_SetLastError("");
    CVX_SetTool(0.5f, -4, 1, 2, 0x1FF, 3, 4, 5, 6, 7, 0, 0x100, 0, nullptr, nullptr, 0);
    EXPECT_STREQ(CVX_GetLastError(), "SetTool Excpt");
    EXPECT_EQ(brush().opacity, 0.5f);
    EXPECT_EQ(brush().gritSize, 0); // negative: no grit
    EXPECT_EQ(brush().softness, 255);
    EXPECT_EQ(brush().invert, 0);
    EXPECT_EQ(brush().gritLength, 4);
    EXPECT_EQ(brush().mixMode, 32);
}

} // namespace
} // namespace cvx::test
