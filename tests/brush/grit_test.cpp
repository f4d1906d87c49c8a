#include <climits>
#include <cstdint>
#include <vector>

#include "brush/dab.h"
#include "brush/random.h"
#include "brush/tool.h"
#include "brush_fixture.h"

namespace cvx::test {
namespace {

using GritTest = BrushTest;

void gritTool(int32_t gritSize, int32_t cell, int32_t pixel, int32_t gritLength = 7) {
    CVX_SetTool(1.0f, gritSize, cell, pixel, 0, 0, gritLength, 0, 0, 0, 0, 0, 0, nullptr, nullptr,
                0);
}

std::vector<int32_t> bytesOf(int k, std::size_t from, std::size_t n) {
    const auto& g = state().brush.grit[k];
    return std::vector<int32_t>(g.data() + from, g.data() + from + n);
}

bool allEmpty(int k) {
    const auto& g = state().brush.grit[k];
    for (std::size_t i = 0; i < g.size(); ++i)
        if (g[i] != 255) return false;
    return true;
}

TEST_F(GritTest, FixedSeedPinsThePatterns) {
    CVX_SetRandomSeed(5);
    picture(8, 8, 8);
    CVX_SetSize(6);
    gritTool(3, 128, 200, 11);
    // Cells (r, c) live at r * 8 + c: with a span of 31 cells columns past 8 alias later rows.
    EXPECT_EQ(bytesOf(0, 0, 16), (std::vector<int32_t>{255, 179, 179, 10, 255, 10, 255, 255, 179,
                                                       179, 55, 10, 10, 10, 255, 81}));
    EXPECT_EQ(bytesOf(0, 160, 16), (std::vector<int32_t>{172, 214, 92, 92, 162, 162, 172, 172, 255,
                                                         84, 92, 202, 202, 255, 228, 255}));
    EXPECT_EQ(bytesOf(4, 0, 16), (std::vector<int32_t>{255, 255, 255, 255, 255, 255, 238, 238, 162,
                                                       203, 203, 255, 149, 149, 149, 162}));
    EXPECT_EQ(bytesOf(4, 160, 16),
              (std::vector<int32_t>{99, 99, 255, 255, 63, 63, 63, 99, 2, 2, 2, 17, 17, 17, 2, 99}));
    // Two draws per band: 5 patterns x 11 bands of 3 rows over 31, then the next draw.
    EXPECT_EQ(brush::drawRandom(), 30629);
    EXPECT_EQ(brush().currentGrit, (GritPosition{4, 0, 0}));
    EXPECT_EQ(brush().drawingLength, 11);

    // The same seed and settings give the same patterns.
    const std::vector<int32_t> first = bytesOf(2, 0, 33 * 33);
    gritTool(3, 128, 200, 11);
    EXPECT_EQ(bytesOf(2, 0, 33 * 33), first);
}

// The random grit rule restated plainly: the generator, the two byte tables and the bands,
// cell by cell, into five patterns whose rows are the dab limit apart.
struct GritRule {
    uint32_t seed;
    int32_t limit, size, cell, cellLevel, pixelLevel;
    int cellsAtLevel = 0; // cell bytes equal to the cell level that were read

    uint32_t lcg = 0;
    int32_t draw() {
        lcg = lcg * 214013u + 2531011u;
        return static_cast<int32_t>((lcg >> 16) & 32767);
    }
    std::vector<uint8_t> table(int32_t modulus) {
        lcg = seed;
        std::vector<uint8_t> t(1000000);
        for (auto& v : t)
            v = static_cast<uint8_t>(draw() % modulus);
        return t;
    }
    std::vector<std::vector<uint8_t>> patterns() {
        const std::vector<uint8_t> t255 = table(255), t254 = table(254);
        lcg = seed;
        const int32_t side = limit + 25, span = size + 25;
        std::vector<std::vector<uint8_t>> out;
        for (int k = 0; k < 5; ++k) {
            std::vector<uint8_t> p(static_cast<std::size_t>(side) * side, 255);
            for (int32_t row0 = 0; row0 < span; row0 += cell) {
                std::size_t a = static_cast<std::size_t>(draw()) * ((1000000 - 2 * cell) / 32767);
                std::size_t b = static_cast<std::size_t>(draw()) * ((1000000 - cell) / 32767);
                for (int32_t col0 = 0; col0 < span; col0 += cell) {
                    const uint8_t decide = t255.at(a++);
                    if (decide == cellLevel) ++cellsAtLevel;
                    if (decide >= cellLevel) continue;
                    const uint8_t v = t254.at(b++);
                    for (int32_t i = 0; i < cell; ++i)
                        for (int32_t j = 0; j < cell; ++j)
                            if (row0 + i < span && col0 + j < span && t255.at(a++) < pixelLevel)
                                p.at(static_cast<std::size_t>(row0 + i) * limit + col0 + j) = v;
                }
            }
            out.push_back(std::move(p));
        }
        return out;
    }
};

TEST_F(GritTest, WholePatternsFollowTheRule) {
    GritRule rule{77, 8, 6, 3, 62, 150};
    const std::vector<std::vector<uint8_t>> want = rule.patterns();
    // The cell level is one of the bytes that decide a cell, so the boundary is exercised.
    ASSERT_GT(rule.cellsAtLevel, 0);
    CVX_SetRandomSeed(rule.seed);
    picture(8, 8, rule.limit);
    CVX_SetSize(rule.size);
    gritTool(rule.cell, rule.cellLevel, rule.pixelLevel);
    for (int k = 0; k < 5; ++k) {
        const auto& g = state().brush.grit[k];
        ASSERT_EQ(std::vector<uint8_t>(g.data(), g.data() + g.size()), want[k]) << k;
    }
}

TEST_F(GritTest, NoGritLeavesPatternsAndGeneratorAlone) {
    CVX_SetRandomSeed(1);
    picture(8, 8, 8);
    CVX_SetSize(6);
    brush().drawingLength = 3;
    gritTool(0, 128, 200, 50);
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(allEmpty(k)) << k;
    EXPECT_EQ(brush::drawRandom(), 41); // only the reseed happened
    EXPECT_EQ(brush().drawingLength, 3);
    EXPECT_EQ(brush().currentGrit.pattern, -1);
}

TEST_F(GritTest, NegativeAndHugeCellSides) {
    picture(8, 8, 8);
    CVX_SetSize(8);
    gritTool(-5, 255, 255);
    EXPECT_EQ(brush().gritSize, 0);
    EXPECT_TRUE(allEmpty(0));
    // One band, one cell covering the whole 33 x 33 span.
    CVX_SetRandomSeed(2);
    gritTool(INT32_MAX, 255, 255);
    EXPECT_EQ(brush().gritSize, INT32_MAX);
    const uint8_t v = brush().grit[0][0];
    EXPECT_NE(v, 255);
    for (std::size_t i = 0; i < 32 * 8 + 33; ++i)
        EXPECT_EQ(brush().grit[0][i], v) << i;
    EXPECT_EQ(brush().grit[0][32 * 8 + 33], 255);
}

TEST_F(GritTest, LongBandsWrapAroundTheTables) {
    // Bands of 500 rows over a 1024-cell span read past the table end from a late start.
    CVX_SetRandomSeed(9788);
    picture(4, 4, 1100);
    CVX_SetSize(999);
    gritTool(500, 200, 128);
    const std::size_t w = 1100;
    EXPECT_EQ(bytesOf(0, 102 * w, 12),
              (std::vector<int32_t>{255, 148, 255, 255, 148, 255, 255, 255, 255, 148, 148, 148}));
    EXPECT_EQ(bytesOf(0, 499 * w + 495, 10),
              (std::vector<int32_t>{255, 255, 148, 255, 255, 255, 255, 255, 98, 255}));
}

TEST_F(GritTest, PatternChangeRedrawsWhileTheStartIsTheCurrentOne) {
    picture(8, 8, 8);
    CVX_SetSize(4);
    gritTool(2, 100, 100);
    ASSERT_EQ(brush().currentGrit, (GritPosition{4, 0, 0}));
    brush::seedRandom(5);
    for (int i = 0; i < 4; ++i)
        brush::drawRandom();
    const int32_t fifth = brush::drawRandom();
    CVX_SetRandomSeed(5); // draws 54 (pattern 4 again), 28693 (3), 12255, 24449
    brush::changeGritPattern();
    EXPECT_EQ(brush().currentGrit, (GritPosition{3, 12255 % 25, 24449 % 25}));
    EXPECT_EQ(brush().drawingLength, 7);
    EXPECT_EQ(brush::drawRandom(), fifth);

    // A window with offsets accepts any start at once, even the same pattern.
    brush().currentGrit = GritPosition{0, 3, 3};
    CVX_SetRandomSeed(2); // 45 -> pattern 0, then 29216, 24198
    brush::changeGritPattern();
    EXPECT_EQ(brush().currentGrit, (GritPosition{0, 16, 23}));
}

TEST_F(GritTest, DabsReadTheWindowAndChangeWhenDue) {
    picture(8, 8, 8, {0, 0, 0, 65535});
    CVX_SetSize(1);
    gritTool(2, 100, 100, 5);
    for (auto& g : brush().grit)
        std::memset(g.data(), 255, g.bytes());
    brush().grit[3][5 * 8 + 24] = 10; // pattern 3 at window (5, 24), mask index 0
    CVX_SetDensity(11);
    CVX_SetColor(255, 255, 255);
    CVX_SetMixMode(32, 0);

    brush().drawingLength = 1; // not due: pattern 4 at offset 0 gates the pixel out
    CVX_DrawDabGrit(2, 2);
    EXPECT_EQ(pixel(1, 2, 2), (Px{0, 0, 0, 65535}));

    CVX_DecDrawingLength(); // due now
    CVX_SetRandomSeed(5);
    CVX_DrawDabGrit(2, 2);
    EXPECT_EQ(brush().currentGrit, (GritPosition{3, 5, 24}));
    EXPECT_EQ(brush().drawingLength, 5);
    EXPECT_EQ(pixel(1, 2, 2), (Px{65280, 65280, 65280, 65535}));
}

TEST_F(GritTest, FreshPatternsAfterResizeAreEmptyAndNotCurrent) {
    picture(8, 8, 8, {0, 0, 0, 65535});
    CVX_SetSize(3);
    gritTool(2, 200, 200, 9);
    CVX_NewSize(nullptr, 8, 8, 6, 0);
    EXPECT_EQ(brush().currentGrit.pattern, -1);
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(allEmpty(k)) << k;
    for (std::size_t i = 0; i < brush().dabMask.size(); ++i)
        ASSERT_EQ(brush().dabMask[i], 0);

    // The gate reads pattern 0 (empty: everything skipped), the next change takes its
    // first draw.
    flatMask(65535);
    CVX_SetColor(255, 0, 0);
    CVX_SetDensity(200);
    brush().drawingLength = 1;
    CVX_DrawDabGrit(4, 4);
    EXPECT_EQ(pixel(1, 4, 4), (Px{0, 0, 0, 65535}));
    brush().drawingLength = 0;
    CVX_SetRandomSeed(1); // 41 -> pattern 1
    CVX_DrawDabGrit(4, 4);
    EXPECT_EQ(brush().currentGrit, (GritPosition{1, 18467 % 25, 6334 % 25}));
}

} // namespace
} // namespace cvx::test
