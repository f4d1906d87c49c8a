/*
 * Drives the brush setters through their exported functions and reads the results back from the
 * brush state, so the stored fields and the values derived from them are pinned together. Most
 * cases call a setter and compare fields, often over a table of inputs with zero, negative and
 * oversized values. Some results depend on earlier calls: a strength can leave its rest unchanged,
 * a new size replaces the scale table, and a picture's dab limit bounds the size. The last case
 * checks layer pixels instead of brush fields.
 */
#include <climits>
#include <cstring>

#include "base/last_error.h"
#include "brush_fixture.h"

namespace cvx::test {
namespace {

using SettingsTest = BrushTest;

TEST_F(SettingsTest, ColourTakesTheLowByteShiftedUp) {
    CVX_SetColor(255, 1, 300);
    EXPECT_EQ(brush().color[0], 65280);
    EXPECT_EQ(brush().color[1], 256);
    EXPECT_EQ(brush().color[2], 11264); // 300 & 255 = 44
    // The setter takes three components; the fourth word is expected at full value.
    EXPECT_EQ(brush().color[3], 65535);
}

TEST_F(SettingsTest, ColourBanks) {
    CVX_SetColorBanks(10, 20, 30, 200, 100, 50, 90, 180, 250, 255, 256, -1);
    // The twelve arguments are four consecutive RGB triples, each low byte times 256. In the last
    // bank 256 has low byte 0, while -1 has low byte 255 and so gives 65280.
    const uint16_t want[4][3] = {
        {2560, 5120, 7680}, {51200, 25600, 12800}, {23040, 46080, 64000}, {65280, 0, 65280}};
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(brush().colorBanks[k][c], want[k][c]) << k << c;
}

// For a positive strength the rest is 256 minus the value, so 56 gives 200 and 256 gives 0.
TEST_F(SettingsTest, StrengthsKeepTheirRestForZeroOrLess) {
    struct Case {
        void (*set)(int32_t);
        int32_t BrushState::*value;
        int32_t BrushState::*rest;
    };
    const Case cases[] = {
        {CVX_SetBlendStrength, &BrushState::blendStrength, &BrushState::blendStrengthRest},
        {CVX_SetBlendPrimaryColorStrength, &BrushState::blendPrimaryColorStrength,
         &BrushState::blendPrimaryColorRest},
    };
    for (const Case& c : cases) {
        c.set(56);
        EXPECT_EQ(brush().*c.value, 56);
        EXPECT_EQ(brush().*c.rest, 200);
        // The order of calls matters here: the 200 expected after 0 and after -4 is left over from
        // the call with 56.
        c.set(0);
        EXPECT_EQ(brush().*c.value, 0);
        EXPECT_EQ(brush().*c.rest, 200);
        c.set(-4);
        EXPECT_EQ(brush().*c.value, -4);
        EXPECT_EQ(brush().*c.rest, 200);
        c.set(256);
        EXPECT_EQ(brush().*c.rest, 0);
    }
}

TEST_F(SettingsTest, DensityAlphaAndFlags) {
    // Density is stored one lower than given, but INT32_MIN stays as it is because subtracting one
    // would overflow.
    const std::pair<int32_t, int32_t> density[] = {
        {0, -1}, {1, 0}, {256, 255}, {INT32_MIN, INT32_MIN}};
    for (auto [in, out] : density) {
        CVX_SetDensity(in);
        EXPECT_EQ(brush().density, out) << in;
    }
    // The scale is alpha * 128 / 100 rounded down: 33 gives 42.24, stored as 42. Negative input
    // gives 0, and INT32_MAX, whose scaled value would not fit, is held at INT32_MAX. The unscaled
    // alpha is kept as passed in.
    const std::pair<int32_t, int32_t> alpha[] = {
        {0, 0},     {33, 42}, {50, 64},       {100, 128},
        {150, 192}, {-5, 0},  {INT32_MIN, 0}, {INT32_MAX, INT32_MAX}};
    for (auto [in, out] : alpha) {
        CVX_SetAlpha(in);
        EXPECT_EQ(brush().alpha, in);
        EXPECT_EQ(brush().alphaScale, out) << in;
    }

    // Distinct values show that the locks are stored as numbers, not reduced to 0 or 1, and that
    // the alpha level may exceed 16 bits. The remix setting differs: 0x101 reads back as 1.
    CVX_SetAlphaLocked(1);
    CVX_SetColorLocked(2);
    CVX_SetBlobLocked(3);
    CVX_SetAlphaLevel(70000);
    CVX_SetImageBrushMode(1);
    CVX_SetSolidBrushMode(1);
    CVX_SetBlendRemix(0x101);
    CVX_SetColorVary(12);
    EXPECT_EQ(brush().alphaLocked, 1);
    EXPECT_EQ(brush().colorLocked, 2);
    EXPECT_EQ(brush().blobLocked, 3);
    EXPECT_EQ(brush().alphaLevel, 70000);
    EXPECT_EQ(brush().imageBrushMode, 1);
    EXPECT_EQ(brush().solidBrushMode, 1);
    EXPECT_EQ(brush().blendRemix, 1);
    EXPECT_EQ(brush().colorVary, 12);

    CVX_TempDisableBlend();
    CVX_SetMaskMakerOn();
    CVX_SetEraseModeOn();
    EXPECT_EQ(brush().tempDisableBlend + brush().maskMakerOn + brush().eraseModeOn, 3);
    // The counter has no floor at zero: three decrements from 2 end at -1.
    brush().drawingLength = 2;
    CVX_DecDrawingLength();
    CVX_DecDrawingLength();
    CVX_DecDrawingLength();
    EXPECT_EQ(brush().drawingLength, -1);
}

// The amount is clamped to 0..255 before the rest and the shift are derived. The shifts fit
// (stored - 127) / 8 rounded down: 223 gives 96 / 8 = 12, and 0 gives -15.875, hence -16.
TEST_F(SettingsTest, MixModeAmountRestAndShift) {
    const struct {
        int32_t amount, stored, shift;
    } cases[] = {{0, 0, -16},    {119, 119, -1}, {127, 127, 0},  {135, 135, 1},
                 {223, 223, 12}, {255, 255, 16}, {300, 255, 16}, {-9, 0, -16}};
    for (const auto& c : cases) {
        CVX_SetMixMode(40, c.amount);
        EXPECT_EQ(brush().mixMode, 40);
        EXPECT_EQ(brush().mixAmount, c.stored) << c.amount;
        EXPECT_EQ(brush().mixRest, 255 - c.stored) << c.amount;
        EXPECT_EQ(brush().mixShift, c.shift) << c.amount;
    }
}

// The small non-zero cosine at 90 and sine at 180 fit a pi of 3.14159 in single precision.
// EXPECT_FLOAT_EQ tolerates only 4 ULPs, so a more exact pi would fail these two cases.
TEST_F(SettingsTest, RotationSineAndCosine) {
    const struct {
        int32_t degrees;
        float sin, cos;
    } cases[] = {{0, 0.0f, 1.0f},
                 {90, 1.0f, 1.2675908465098473e-06f},
                 {180, 2.5351816930196946e-06f, -1.0f},
                 {30, 0.49999961256980896f, 0.8660256266593933f},
                 {-45, -0.707106351852417f, 0.7071072459220886f}};
    for (const auto& c : cases) {
        CVX_SetRotateBrushMode(1, c.degrees);
        EXPECT_EQ(brush().rotateBrushMode, 1);
        EXPECT_EQ(brush().rotateAngle, c.degrees);
        EXPECT_FLOAT_EQ(brush().rotateSin, c.sin) << c.degrees;
        EXPECT_FLOAT_EQ(brush().rotateCos, c.cos) << c.degrees;
    }
}

// Each entry is the middle of one of n equal parts of the size, rounded down: size 10 in 4 parts
// gives 1.25, 3.75, 6.25, 8.75, so 1, 3, 6, 8. The count is held between 1 and the size, and size
// 0 leaves no entries.
TEST_F(SettingsTest, ScaleTables) {
    const struct {
        int32_t size, n, count;
        std::vector<int32_t> table;
    } cases[] = {{10, 4, 4, {1, 3, 6, 8}},   {10, 0, 1, {5}},      {10, -7, 1, {5}},
                 {5, 9, 5, {0, 1, 2, 3, 4}}, {7, 3, 3, {1, 3, 5}}, {0, 5, 0, {}}};
    for (const auto& c : cases) {
        EXPECT_EQ(CVX_SetSize(c.size), c.size);
        EXPECT_EQ(CVX_SetScaleSize(c.n), c.count) << c.size << " " << c.n;
        EXPECT_EQ(brush().scaleCount, c.count);
        for (std::size_t i = 0; i < c.table.size(); ++i)
            EXPECT_EQ(brush().scaleTable[i], c.table[i]) << c.size << " " << c.n << " " << i;
    }
    // Setting a size also resets the scale to one entry per step, here replacing the empty scale
    // of the last case.
    CVX_SetSize(6);
    EXPECT_EQ(brush().scaleCount, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(brush().scaleTable[i], i);
}

TEST_F(SettingsTest, SizeIsLimitedToTheTableAndTheDabLimit) {
    EXPECT_EQ(CVX_SetSize(-3), 0);
    EXPECT_EQ(CVX_SetSize(5000), 999); // no picture: only the table bounds it
    EXPECT_EQ(brush().size, 999);
    EXPECT_EQ(brush().scaleCount, 999);

    picture(16, 16, 40); // a create lowers a larger size to the new limit
    EXPECT_EQ(brush().size, 40);
    EXPECT_EQ(brush().scaleCount, 40);
    EXPECT_EQ(CVX_SetSize(41), 40);
    EXPECT_EQ(CVX_SetSize(30), 30);
    // Lowering the limit below the size of 30 also discards this scale of 10: the table becomes
    // the full 0..19 for the new size.
    CVX_SetScaleSize(10);
    CVX_NewSize(nullptr, 16, 16, 20, 0);
    EXPECT_EQ(brush().size, 20);
    EXPECT_EQ(brush().scaleCount, 20);
    EXPECT_EQ(brush().scaleTable[19], 19);
    CVX_SetSize(12);
    CVX_SetScaleSize(5);
    CVX_NewSize(nullptr, 16, 16, 64, 0); // a larger limit keeps size and scale
    EXPECT_EQ(brush().size, 12);
    EXPECT_EQ(brush().scaleCount, 5);
}

// Transparent means alpha below 256: 255 and 0 are recoloured, 256 is not. Recoloured pixels end
// with alpha 0, and each low byte is multiplied by 257, not 256, so 255 fills the whole word and
// 0x180 counts as 0x80.
TEST_F(SettingsTest, ColorAlphaRecoloursOnlyTransparentPixels) {
    CVX_SetColorAlpha(1, 2, 3); // no picture: nothing happens
    picture(3, 1, 8, {100, 100, 100, 255});
    setPixel(1, 1, 0, {7, 7, 7, 256});
    setPixel(1, 2, 0, {7, 7, 7, 0});
    CVX_SetColorAlpha(255, 0, 0x180);
    EXPECT_EQ(pixel(1, 0, 0), (Px{257 * 255, 0, 257 * 0x80, 0}));
    EXPECT_EQ(pixel(1, 1, 0), (Px{7, 7, 7, 256}));
    EXPECT_EQ(pixel(1, 2, 0), (Px{257 * 255, 0, 257 * 0x80, 0}));
}

} // namespace
} // namespace cvx::test
