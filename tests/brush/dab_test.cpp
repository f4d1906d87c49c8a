/*
 * Draws dabs of known coverage and colour with CVX_DrawDabGrit and compares pixels, selection
 * mask, blend buffer and brush state with exact integer results. Most tests begin with onePixel,
 * which resets the shared engine state, then change a setting, draw and read back. Dabs consume
 * random numbers in a fixed order, so several tests seed with 1 and afterwards draw one number
 * themselves: its place in the sequence 41, 18467, 6334, 26500, 19169, 15724 tells how many the
 * dabs took.
 */
#include <climits>
#include <vector>

#include "brush/dab.h"
#include "brush/random.h"
#include "brush_fixture.h"

namespace cvx::test {
namespace {

class DabTest : public BrushTest {
  protected:
    // An 8 x 8 picture over `fill`, a one-pixel dab of coverage `u` in colour (200, 100, 50),
    // mode 32, no grit change due.
    void onePixel(uint16_t u, Px fill = {10000, 20000, 30000, 65535}, int32_t limit = 8) {
        resetEngine();
        picture(8, 8, limit, fill);
        CVX_SetSize(1);
        plainTool();
        // The size must already be set, because flatMask fills brush().size squared entries.
        flatMask(u);
        CVX_SetColor(200, 100, 50);
        // At 0 the next dab would pick a new grit position and take three more random numbers,
        // shifting the sequences expected below.
        brush().drawingLength = 1000;
    }
    // The index counts pixels, row * dab limit + column, with four channels each. At limit 8 the
    // second row of a dab starts at 8.
    static uint16_t* blendPixel(std::size_t s) {
        return state().brushResources.blendBuffer.data() + s * 4;
    }
    static void setBlend(std::size_t s, Px v) {
        for (int c = 0; c < 4; ++c)
            blendPixel(s)[c] = v[c];
    }
    static Px blendAt(std::size_t s) {
        const uint16_t* p = blendPixel(s);
        return {p[0], p[1], p[2], p[3]};
    }
};

// The expected shift fits 200 / 2 - draw % 200 steps of 256: 18467 % 200 = 67 gives +33, so red is
// 51200 + 33 * 256 = 59648, while 26500 % 200 = 100 gives 0. The closing 19169 is the fifth
// number, so each dab took two.
TEST_F(DabTest, DrawOrderWithPixelColourVariation) {
    onePixel(65535);
    CVX_SetPixColorVary(200);
    CVX_SetRandomSeed(1);
    CVX_DrawDabGrit(1, 1); // 41 for the row, 18467 for the pixel: +33 steps
    EXPECT_EQ(pixel(1, 1, 1), (Px{59648, 34048, 21248, 65535}));
    CVX_DrawDabGrit(2, 2); // 6334 for the row, 26500 for the pixel: +0
    EXPECT_EQ(pixel(1, 2, 2), (Px{51200, 25600, 12800, 65535}));
    EXPECT_EQ(brush::drawRandom(), 19169);
}

// Here one shift serves the whole dab: 100 / 2 - 41 % 100 = 9 steps, and 51200 + 9 * 256 = 53504.
// The grit change follows because no drawing length is left, and it reloads drawingLength from
// gritLength.
TEST_F(DabTest, DrawOrderDabColourThenGritChange) {
    onePixel(65535);
    CVX_SetColorVary(100);
    brush().drawingLength = 0;
    brush().gritLength = 9;
    CVX_SetRandomSeed(1);
    CVX_DrawDabGrit(1, 1); // 41: colour +9 steps; 18467: pattern 2; 6334, 26500: window
    EXPECT_EQ(pixel(1, 1, 1), (Px{53504, 27904, 15104, 65535}));
    EXPECT_EQ(brush().currentGrit, (GritPosition{2, 6334 % 25, 26500 % 25}));
    EXPECT_EQ(brush().drawingLength, 9);
    EXPECT_EQ(brush::drawRandom(), 19169);
}

// Mask entries of 0 must not take a number. The nine-entry square has three covered pixels, so
// modes 253 and 254 leave the fourth number next, while mode 32 leaves the first, 41.
TEST_F(DabTest, Modes253And254DrawOncePerPaintedPixel) {
    for (int32_t mode : {253, 254, 32}) {
        picture(8, 8, 8, {0, 0, 0, 65535});
        CVX_SetSize(3);
        plainTool();
        flatMask(0);
        brush().dabMask[0] = brush().dabMask[2] = brush().dabMask[8 + 1] = 40000; // 3 pixels
        brush().drawingLength = 5;
        CVX_SetMixMode(mode, 200);
        CVX_SetRandomSeed(1);
        CVX_DrawDabGrit(4, 4);
        const int32_t next = brush::drawRandom();
        EXPECT_EQ(next, mode == 32 ? 41 : 26500) << mode; // the fourth draw after three
    }
}

// Partial coverage over an opaque pixel mixes by U / 65536 and adds 1: for U = 32768 red is (51200
// * 128 + 10000 * 128) >> 8 = 30600, then 30601. Full coverage gives the exact colour. Over alpha
// 0 the paint colour is taken plus 1, and the alpha becomes U - 1.
TEST_F(DabTest, CoverageOverEachKindOfDestination) {
    const struct {
        uint16_t da, u;
        Px out;
    } cases[] = {
        {0, 65535, {51200, 25600, 12800, 65535}},
        {0, 32768, {51201, 25601, 12801, 32767}},
        {0, 1, {51201, 25601, 12801, 0}},
        {32768, 65535, {51200, 25600, 12800, 65535}},
        {32768, 32768, {46049, 24900, 14951, 49151}},
        {32768, 16384, {31886, 22975, 20863, 40959}},
        {32768, 1, {10000, 20000, 29999, 32768}},
        {65535, 65535, {51200, 25600, 12800, 65535}},
        {65535, 32768, {30601, 22801, 21401, 65535}},
        {65535, 1, {10001, 20001, 30000, 65534}},
    };
    for (const auto& c : cases) {
        onePixel(c.u, {10000, 20000, 30000, c.da});
        CVX_DrawDabGrit(3, 3);
        EXPECT_EQ(pixel(1, 3, 3), c.out) << c.da << " " << c.u;
        EXPECT_EQ(pixel(1, 4, 3), (Px{10000, 20000, 30000, c.da}));
    }
}

// The 1 added after mixing must not wrap a full channel to 0. At U = 32768 both halves are exact
// and sum to 65535, so adding 1 without a limit would give 65536.
TEST_F(DabTest, FullChannelsStayFull) {
    for (uint16_t u : {1, 100, 32768, 65534, 65535}) {
        onePixel(u, {65535, 65535, 65535, 65535});
        // Set directly because CVX_SetColor multiplies by 256, which makes 255 only 65280.
        brush().color[0] = brush().color[1] = brush().color[2] = 65535;
        CVX_DrawDabGrit(3, 3);
        const Px p = pixel(1, 3, 3);
        // Alpha is left out of the comparison, as it may end one lower: coverage 1 over 65535
        // gives 65534 in the table above.
        EXPECT_EQ((Px{p[0], p[1], p[2], 0}), (Px{65535, 65535, 65535, 0})) << u;
    }
}

// Alpha 50 gives the same pixel as a coverage of 32767, 150 acts like 100, and 0 leaves the pixel
// alone.
TEST_F(DabTest, AlphaScalesCoverage) {
    const std::pair<int32_t, Px> cases[] = {{50, {30600, 22800, 21401, 65534}},
                                            {100, {51200, 25600, 12800, 65535}},
                                            {150, {51200, 25600, 12800, 65535}},
                                            {0, {10000, 20000, 30000, 65535}}};
    for (const auto& [alpha, out] : cases) {
        onePixel(65535);
        CVX_SetAlpha(alpha);
        CVX_DrawDabGrit(3, 3);
        EXPECT_EQ(pixel(1, 3, 3), out) << alpha;
    }
}

// Each row applies one setting to a full-coverage dab over alpha 40000. An alpha level replaces
// the resulting alpha with its low 16 bits, so 0x12345 stores 0x2345, and 0 means that no level is
// set.
TEST_F(DabTest, LocksAndAlphaLevel) {
    const Px dest = {10000, 20000, 30000, 40000};
    const struct {
        const char* name;
        void (*set)();
        Px out;
    } cases[] = {
        {"alpha locked", [] { CVX_SetAlphaLocked(1); }, {51200, 25600, 12800, 40000}},
        {"colour locked", [] { CVX_SetColorLocked(1); }, {10000, 20000, 30000, 65535}},
        {"alpha level", [] { CVX_SetAlphaLevel(0x12345); }, {51200, 25600, 12800, 0x2345}},
        {"alpha level 0", [] { CVX_SetAlphaLevel(0); }, {51200, 25600, 12800, 65535}},
        {"layer alpha lock", [] { layerAt(1)->alphaLock = 1; }, {51200, 25600, 12800, 40000}},
        {"blob lock, both high", [] { CVX_SetBlobLocked(1); }, {51200, 25600, 12800, 65535}},
    };
    for (const auto& c : cases) {
        onePixel(65535, dest);
        c.set();
        CVX_DrawDabGrit(3, 3);
        EXPECT_EQ(pixel(1, 3, 3), c.out) << c.name;
        layerAt(1)->alphaLock = 0;
    }
    // Over a transparent pixel a blob-locked dab leaves the alpha as it was.
    onePixel(65535, {10000, 20000, 30000, 8191});
    CVX_SetBlobLocked(1);
    CVX_DrawDabGrit(3, 3);
    EXPECT_EQ(pixel(1, 3, 3)[3], 8191);
}

// The lock is read from the current layer even though the paint goes elsewhere: with layer 1
// locked, the paint layer receives the colour but its alpha stays 0.
TEST_F(DabTest, LayerAlphaLockHoldsForThePaintLayer) {
    onePixel(65535);
    ASSERT_GE(CVX_CreatePaintLayer(100, "Normal"), 0);
    layerAt(1)->alphaLock = 1;
    CVX_DrawDabGrit(3, 3);
    EXPECT_EQ(pixel(-1, 3, 3), (Px{51200, 25600, 12800, 0}));
    EXPECT_EQ(pixel(1, 3, 3), (Px{10000, 20000, 30000, 65535})); // the dab went to the paint layer
    layerAt(1)->alphaLock = 0;
    CVX_DrawDabGrit(3, 3);
    EXPECT_EQ(pixel(-1, 3, 3), (Px{51200, 25600, 12800, 65535}));

    // A paint layer without a current layer counts as unlocked.
    state().picture.current = nullptr;
    CVX_ClearPaintLayer();
    CVX_DrawDabGrit(4, 4);
    EXPECT_EQ(pixel(-1, 4, 4), (Px{51200, 25600, 12800, 65535}));
}

// Erasing lowers alpha by the coverage, 65535 - 32768 = 32767, and keeps the colour. Honouring the
// locks or the level would leave alpha at 65535. The mode lasts for one dab.
TEST_F(DabTest, EraseIgnoresAlphaLocksAndLevel) {
    const std::pair<uint16_t, Px> cases[] = {{65535, {10000, 20000, 30000, 0}},
                                             {32768, {10000, 20000, 30000, 32767}}};
    for (const auto& [u, out] : cases) {
        onePixel(u);
        CVX_SetAlphaLocked(1);
        CVX_SetAlphaLevel(65535);
        layerAt(1)->alphaLock = 1;
        CVX_SetEraseModeOn();
        CVX_DrawDabGrit(3, 3);
        EXPECT_EQ(pixel(1, 3, 3), out) << u;
        EXPECT_EQ(brush().eraseModeOn, 0);
        layerAt(1)->alphaLock = 0;
    }
    onePixel(65535, {10000, 20000, 30000, 4000}); // the blob lock still applies
    CVX_SetBlobLocked(1);
    CVX_SetEraseModeOn();
    CVX_DrawDabGrit(3, 3);
    EXPECT_EQ(pixel(1, 3, 3)[3], 4000);
}

// Coverage 3 out of 65535 already counts as full in this mode, but 0 still paints nothing.
TEST_F(DabTest, SolidModePaintsEveryCoveredPixelFully) {
    onePixel(3);
    CVX_SetSolidBrushMode(1);
    CVX_DrawDabGrit(3, 3);
    EXPECT_EQ(pixel(1, 3, 3), (Px{51200, 25600, 12800, 65535}));
    flatMask(0);
    CVX_DrawDabGrit(4, 4);
    EXPECT_EQ(pixel(1, 4, 4), (Px{10000, 20000, 30000, 65535}));
}

TEST_F(DabTest, SelectionAndTextureWeakenCoverage) {
    onePixel(65535);
    // Selection and texture are indexed by picture position, row * width + column, not by position
    // within the dab.
    const std::size_t i = 3 * 8 + 3;
    state().selection.mask[i] = 32768;
    CVX_DrawDabGrit(3, 3); // U = 32767
    EXPECT_EQ(pixel(1, 3, 3), (Px{30600, 22800, 21401, 65534}));
    state().selection.enabled = 0; // not consulted while disabled
    CVX_DrawDabGrit(3, 3);
    EXPECT_EQ(pixel(1, 3, 3), (Px{51200, 25600, 12800, 65535}));
    state().selection.enabled = 1;
    state().selection.mask[i] = 0;
    CVX_DrawDabGrit(3, 3);
    EXPECT_EQ(pixel(1, 3, 3), (Px{51200, 25600, 12800, 65535}));

    state().selection.mask[i] = 65535;
    onePixel(65535);
    // Allocated after onePixel, whose engine reset replaces brushResources. It holds one byte for
    // each of the 64 picture pixels.
    ASSERT_TRUE(state().brushResources.texture.allocateFilled(64, 255));
    state().brushResources.texture[i] = 128; // U = (128 x 65535) >> 8 = 32767
    CVX_DrawDabGrit(3, 3);
    EXPECT_EQ(pixel(1, 3, 3), (Px{30600, 22800, 21401, 65534}));
    state().brushResources.texture.reset();
}

// The painted level is 65280 minus the colour, so grey 100 stores 65280 - 25600 = 39680, while
// black stores 65535. Half coverage mixes it with the old value: (127996 + 8388480) >> 8 = 33267.
// Like erasing, the mode ends after one dab.
TEST_F(DabTest, MaskMakerPaintsGreyLevelsIntoTheSelection) {
    onePixel(65535);
    CVX_SetSize(2);
    flatMask(65535);
    brush().dabMask[1] = 32768;
    for (std::size_t k = 0; k < 64; ++k)
        state().selection.mask[k] = 1000;
    CVX_SetColor(0, 0, 0);
    CVX_SetMaskMakerOn();
    CVX_DrawDabGrit(3, 3); // box (2, 2)-(4, 4)
    EXPECT_EQ(state().selection.mask[2 * 8 + 2], 65535);
    EXPECT_EQ(state().selection.mask[2 * 8 + 3],
              ((((65535u - 32768) * 1000) >> 8) + ((32768u * 65535) >> 8)) >> 8);
    EXPECT_EQ(state().selection.mask[4 * 8 + 4], 1000);
    EXPECT_EQ(brush().maskMakerOn, 0);
    EXPECT_EQ(pixel(1, 2, 2), (Px{10000, 20000, 30000, 65535})); // no layer change

    CVX_SetColor(255, 255, 255); // the brightest colour selects nothing: 65280 - 65280
    CVX_SetMaskMakerOn();
    CVX_DrawDabGrit(3, 3);
    EXPECT_EQ(state().selection.mask[2 * 8 + 2], 0);
    CVX_SetColor(100, 100, 100);
    CVX_SetMaskMakerOn();
    CVX_DrawDabGrit(3, 3);
    EXPECT_EQ(state().selection.mask[3 * 8 + 3], 65280 - 25600);
}

// Each mask entry has its own value, 4000 to 64000, so a clipped dab that read the mask from the
// wrong row or column would show. The unclipped dab at (10, 10) is the reference for the other
// two.
TEST_F(DabTest, ClippedDabsKeepTheirMaskPositions) {
    picture(16, 16, 8, {0, 0, 0, 65535});
    CVX_SetSize(4);
    plainTool();
    CVX_SetColor(255, 255, 255);
    brush().drawingLength = 100;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            brush().dabMask[r * 8 + c] = static_cast<uint16_t>(4000 * (r * 4 + c + 1));
    CVX_DrawDabGrit(10, 10); // box (8, 8)-(12, 12)
    CVX_DrawDabGrit(1, 0);   // box (-1, -2)-(3, 2): columns 1.., rows 2.. of the mask
    for (int r = 2; r < 4; ++r)
        for (int c = 1; c < 4; ++c)
            EXPECT_EQ(pixel(1, c - 1, r - 2), pixel(1, 8 + c, 8 + r)) << r << c;
    EXPECT_EQ(pixel(1, 3, 0), (Px{0, 0, 0, 65535}));
    // Pixel (15, 15) lies two in from the box corner at 13, just as (10, 10) does from 8, so both
    // show mask entry (2, 2).
    CVX_DrawDabGrit(15, 15); // box (13, 13)-(17, 17): only the inside part
    EXPECT_EQ(pixel(1, 15, 15), pixel(1, 10, 10));
}

TEST_F(DabTest, DabsFarOutsidePaintNothing) {
    picture(8, 8, 8, {1, 2, 3, 4});
    CVX_SetSize(5);
    plainTool();
    brush().drawingLength = 100;
    // The extreme centres would overflow if the box were computed in 32 bits. The last two miss by
    // one pixel: at size 5 a centre of -3 covers columns -5 to -1, and 10 covers 8 to 12.
    for (auto [x, y] : std::vector<std::pair<int32_t, int32_t>>{{INT32_MIN, INT32_MIN},
                                                                {INT32_MAX, INT32_MAX},
                                                                {INT32_MIN, 3},
                                                                {3, INT32_MAX},
                                                                {-3, 3},
                                                                {10, 3}})
        CVX_DrawDabGrit(x, y);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixel(1, x, y), (Px{1, 2, 3, 4}));

    // Left of the picture but level with it: each of the five rows still takes its draw.
    CVX_SetPixColorVary(10);
    CVX_SetRandomSeed(1);
    CVX_DrawDabGrit(-10, 3);
    EXPECT_EQ(brush::drawRandom(), 15724); // the sixth draw of seed 1
}

// Entry s of the blend buffer has red 1000 + s, so the painted red minus 1000 tells which entry
// each pixel sampled. Size and limit are both 5, which makes s = row * 5 + column.
TEST_F(DabTest, RotationSamplesTheMaskTurned) {
    picture(8, 8, 5, {0, 0, 0, 65535});
    CVX_SetSize(5);
    plainTool();
    flatMask(65535);
    brush().drawingLength = 100;
    CVX_SetBlendStrength(256);
    for (std::size_t s = 0; s < 25; ++s)
        setBlend(s, {static_cast<uint16_t>(1000 + s), 0, 0, 65535});
    const auto sampled = [](int r, int c) { return pixel(1, 1 + c, 1 + r)[0] - 1000; };

    CVX_SetRotateBrushMode(1, 0);
    CVX_DrawDabGrit(3, 3);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(sampled(r, c), r * 5 + c) << r << c;

    // Not a plain mirror image: the middle row is exactly reversed, but the top left corner
    // samples 19 rather than 24.
    const int turned[5][5] = {{19, 18, 22, 22, 21},
                              {14, 13, 17, 17, 16},
                              {14, 13, 12, 11, 10},
                              {8, 7, 7, 11, 10},
                              {3, 2, 2, 6, 5}};
    CVX_SetRotateBrushMode(1, 180);
    CVX_DrawDabGrit(3, 3);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(sampled(r, c), turned[r][c]) << r << c;

    CVX_SetRotateBrushMode(2, 180); // only mode 1 rotates
    CVX_DrawDabGrit(3, 3);
    EXPECT_EQ(sampled(0, 0), 0);
}

// With blending on, the buffer supplies the paint colour. Strength 128 does not dilute it: the
// full dab shows the buffer's exact values.
TEST_F(DabTest, BlendingPaintsFromTheBlendBuffer) {
    onePixel(65535);
    setBlend(0, {40000, 30000, 20000, 65535});
    CVX_SetBlendStrength(128);
    CVX_DrawDabGrit(3, 3);
    EXPECT_EQ(pixel(1, 3, 3), (Px{40000, 30000, 20000, 65535}));

    CVX_TempDisableBlend(); // one dab with the plain colour
    CVX_DrawDabGrit(4, 4);
    EXPECT_EQ(pixel(1, 4, 4), (Px{51200, 25600, 12800, 65535}));
    EXPECT_EQ(brush().tempDisableBlend, 0);

    // Red becomes (192 * 40000 + 64 * 51200) >> 8 = 42800.
    CVX_SetBlendPrimaryColorStrength(64); // 192/256 of the buffer, 64/256 of the colour
    CVX_DrawDabGrit(5, 5);
    EXPECT_EQ(pixel(1, 5, 5),
              (Px{(192u * 40000 + 64u * 51200) >> 8, (192u * 30000 + 64u * 25600) >> 8,
                  (192u * 20000 + 64u * 12800) >> 8, 65535}));
}

// The buffer's alpha multiplies the coverage, (65535 * 32768) >> 16 = 32767, and the colour is
// then mixed as for any partial dab, red coming to 25000.
TEST_F(DabTest, ImageBrushModeShapesCoverageByBufferAlpha) {
    onePixel(65535);
    setBlend(0, {40000, 30000, 20000, 32768});
    CVX_SetBlendStrength(128);
    CVX_SetImageBrushMode(1);
    CVX_DrawDabGrit(3, 3); // U = 32767, paint alpha 65535
    const uint32_t u = 32767;
    auto blendCh = [&](uint32_t o, uint32_t d) {
        return ((((o * u) >> 8) + (((65536 - u) * d) >> 8)) >> 8) + 1;
    };
    EXPECT_EQ(pixel(1, 3, 3), (Px{static_cast<uint16_t>(blendCh(40000, 10000)),
                                  static_cast<uint16_t>(blendCh(30000, 20000)),
                                  static_cast<uint16_t>(blendCh(20000, 30000)), 65534}));
    flatMask(1);
    setBlend(0, {40000, 30000, 20000, 1}); // (1 x 1) >> 16 = 0 becomes 1
    CVX_DrawDabGrit(4, 4);
    EXPECT_EQ(pixel(1, 4, 4), (Px{10001, 20001, 30000, 65534}));
}

// Every table byte equals its index, so the colour shows which entry was read. Each row draws a
// start and its pixels step on from there: entries 1 and 2, then 3 and 4. Entry 1 shifts by 98 *
// 128 = 12544, taking red from 40000 to 52544.
TEST_F(DabTest, PixelColourCursorWalksTheTable) {
    onePixel(65535);
    CVX_SetSize(2);
    flatMask(65535);
    CVX_SetPixColorVary(100);
    auto& table = brush().pixColorVaryArray;
    ASSERT_EQ(table.length, 24);
    for (std::size_t i = 0; i < 24; ++i)
        table.bytes[i] = static_cast<uint8_t>(i);
    for (std::size_t s : {0u, 1u, 8u, 9u})
        setBlend(s, {40000, 30000, 20000, 65535});
    CVX_SetBlendStrength(128);
    CVX_SetRandomSeed(1); // rows start at 41 % 8 = 1 and 18467 % 8 = 3
    CVX_DrawDabGrit(3, 3);
    auto varied = [](int32_t v) {
        const int32_t d = (100 - 2 * v) * 128;
        return Px{static_cast<uint16_t>(40000 + d), static_cast<uint16_t>(30000 + d),
                  static_cast<uint16_t>(20000 + d), 65535};
    };
    EXPECT_EQ(pixel(1, 2, 2), varied(1));
    EXPECT_EQ(pixel(1, 3, 2), varied(2));
    EXPECT_EQ(pixel(1, 2, 3), varied(3));
    EXPECT_EQ(pixel(1, 3, 3), varied(4));
}

// The numbers fit t = (128 - range / 2 + byte) / 256 and f = 2 * |t - 0.5|: range 64 with byte 48
// gives 144/256 and 0.125. Filling the table with one value makes the random starting place
// irrelevant.
TEST_F(DabTest, LuminanceVariation) {
    onePixel(65535);
    CVX_SetPixLumVary(64);
    auto& table = brush().pixLumVaryArray;
    for (std::size_t i = 0; i < table.bytes.size(); ++i)
        table.bytes[i] = 48; // t = 144/256
    CVX_SetRandomSeed(1);
    CVX_DrawDabGrit(3, 3); // towards white by f = 0.125
    auto up = [](double x) { return static_cast<uint16_t>((65535.0 - x) * 0.125 + x); };
    EXPECT_EQ(pixel(1, 3, 3), (Px{up(51200), up(25600), up(12800), 65535}));
    for (std::size_t i = 0; i < table.bytes.size(); ++i)
        table.bytes[i] = 0; // t = 96/256
    CVX_DrawDabGrit(4, 4);  // towards black by f = 0.25
    EXPECT_EQ(pixel(1, 4, 4), (Px{38400, 19200, 9600, 65535}));

    // Ranges above 256 push the factor past 1: channels stay within 0..65535.
    CVX_SetPixLumVary(1000);
    for (std::size_t i = 0; i < table.bytes.size(); ++i)
        table.bytes[i] = 0;
    CVX_DrawDabGrit(5, 5);
    EXPECT_EQ(pixel(1, 5, 5), (Px{0, 0, 0, 65535}));
}

// The buffer takes half of itself and half of the pixel as it was before the dab, plus 1: red is
// (128 * 40000 + 128 * 10000) >> 8 = 25000, then 25001. Using the painted pixel instead would give
// 40001.
TEST_F(DabTest, RemixWritesBackIntoTheBlendBuffer) {
    onePixel(65535);
    setBlend(0, {40000, 30000, 20000, 65535});
    CVX_SetBlendStrength(128);
    CVX_SetBlendRemix(1);
    CVX_DrawDabGrit(3, 3);
    EXPECT_EQ(blendAt(0),
              (Px{((128 * 40000 + 128 * 10000) >> 8) + 1, ((128 * 30000 + 128 * 20000) >> 8) + 1,
                  ((128 * 20000 + 128 * 30000) >> 8) + 1, 65535}));

    // Mode 340 paints grey and remixes against grey.
    setBlend(0, {40000, 30000, 20000, 65535});
    CVX_SetMixMode(340, 200);
    CVX_DrawDabGrit(4, 4);
    EXPECT_EQ(pixel(1, 4, 4), (Px{32767, 32767, 32767, 30000}));
    EXPECT_EQ(blendAt(0),
              (Px{((128 * 40000 + 128 * 32767) >> 8) + 1, ((128 * 30000 + 128 * 32767) >> 8) + 1,
                  ((128 * 20000 + 128 * 32767) >> 8) + 1, 65535}));

    // Strengths outside 0..256 stay within the channel range.
    setBlend(0, {40000, 30000, 20000, 65535});
    CVX_SetMixMode(32, 0);
    // The weights become 1000 and 256 - 1000 = -744. Red overshoots to 127187 and is held at
    // 65535, blue goes negative and is held at 0, and green stays in range at 59063.
    CVX_SetBlendStrength(1000);
    CVX_DrawDabGrit(5, 5);
    EXPECT_EQ(blendAt(0), (Px{65535, ((1000 * 30000 - 744 * 20000) >> 8) + 1, 0, 65535}));
}

TEST_F(DabTest, ShortOrMissingVariationTablesAreSafe) {
    // Built for limit 4 (12 bytes), then the limit grows: cursors wrap within the table.
    onePixel(65535, {10000, 20000, 30000, 65535}, 4);
    CVX_SetPixColorVary(100);
    CVX_SetPixLumVary(64);
    ASSERT_EQ(brush().pixColorVaryArray.length, 12);
    // Raises the dab limit to 64 while both tables keep their old length, so a 40-pixel row needs
    // more entries than they hold.
    CVX_NewSize(nullptr, 8, 8, 64, 0);
    CVX_SetSize(40);
    plainTool();
    flatMask(65535);
    brush().drawingLength = 100;
    CVX_SetBlendStrength(128);
    CVX_DrawDabGrit(4, 4);
    EXPECT_EQ(brush().pixColorVaryArray.length, 12);

    // No tables at all: the variations are skipped, the row draws stay.
    state().brush.pixColorVaryArray = RandomBytes();
    state().brush.pixLumVaryArray = RandomBytes();
    CVX_SetSize(2);
    plainTool();
    CVX_SetBlendStrength(128);
    flatMask(65535);
    brush().drawingLength = 100;
    setBlend(0, {40000, 30000, 20000, 65535});
    setBlend(1, {40000, 30000, 20000, 65535});
    // The limit is now 64, so the second row of the 2 x 2 dab starts at entry 64.
    setBlend(64, {40000, 30000, 20000, 65535});
    setBlend(65, {40000, 30000, 20000, 65535});
    CVX_SetRandomSeed(1);
    CVX_DrawDabGrit(4, 4);
    EXPECT_EQ(pixel(1, 3, 3), (Px{40000, 30000, 20000, 65535}));
    EXPECT_EQ(brush::drawRandom(), 19169); // two draws for each of the two rows
}

TEST_F(DabTest, MixModeZeroAtLoadPaintsAsNormal) {
    onePixel(65535);
    CVX_SetMixMode(0, 255);
    CVX_DrawDabGrit(3, 3);
    EXPECT_EQ(pixel(1, 3, 3), (Px{51200, 25600, 12800, 65535}));
}

// Dabs must be clipped to the layer, not to the picture. The one at (7, 7) covers 5 to 9 and may
// write only up to 7; the one at (12, 12) is inside the picture but wholly off the layer.
TEST_F(DabTest, DestinationSmallerThanThePicture) {
    onePixel(65535);
    CVX_NewSize(nullptr, 16, 16, 8, 0); // layer 1 stays 8 x 8
    CVX_SetSize(5);
    plainTool();
    CVX_SetColor(200, 100, 50);
    brush().drawingLength = 100;
    CVX_DrawDabGrit(7, 7);
    CVX_DrawDabGrit(12, 12);
    EXPECT_EQ(pixel(1, 7, 7), (Px{51200, 25600, 12800, 65535}));
    EXPECT_EQ(pixel(1, 5, 5), (Px{51200, 25600, 12800, 65535}));
    EXPECT_EQ(pixel(1, 4, 4), (Px{10000, 20000, 30000, 65535}));
}

// With nowhere to paint, a dab must return before taking any random number, even with colour
// variation on, so the first number of the seed, 41, is still to come.
TEST_F(DabTest, NothingChangesWithoutPictureOrDestination) {
    CVX_SetSize(3);
    CVX_SetRandomSeed(1);
    CVX_SetColorVary(10);
    CVX_DrawDabGrit(1, 1);
    CVX_SetMaskMakerOn();
    CVX_DrawDabGrit(1, 1);
    EXPECT_EQ(brush::drawRandom(), 41);

    CVX_CreateImage(nullptr, 8, 8, 8, 0); // a picture without layers
    CVX_SetSize(3);
    plainTool();
    CVX_SetRandomSeed(1);
    CVX_DrawDabGrit(1, 1);
    EXPECT_EQ(brush::drawRandom(), 41);
}

} // namespace
} // namespace cvx::test
