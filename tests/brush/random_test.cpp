/*
 * Checks the random generator and the byte tables built from it. The generator is one shared
 * state: setting the seed restarts it, and each draw moves it on. Opening a picture builds two
 * large tables, deleting the picture empties them, and the variation setters build smaller ones
 * when the amount is positive and the table does not fit the current limit. The tests predict
 * table bytes by reseeding and drawing again.
 */
#include <cstring>
#include <vector>

#include "base/last_error.h"
#include "brush/random.h"
#include "brush_fixture.h"

namespace cvx::test {
namespace {

using RandomTest = BrushTest;

std::vector<int32_t> draws(int n) {
    std::vector<int32_t> v;
    for (int i = 0; i < n; ++i)
        v.push_back(brush::drawRandom());
    return v;
}

std::vector<int32_t> head(const RandomBytes& t, int n) {
    return std::vector<int32_t>(t.bytes.data(), t.bytes.data() + n);
}

// The values agree with state = state * 214013 + 2531011 and a draw of (state >> 16) & 0x7FFF.
// Seed 1 gives 2745024 >> 16 = 41, and seed 0 gives 2531011 >> 16 = 38.
TEST_F(RandomTest, GeneratorSequencesFromSeed) {
    CVX_SetRandomSeed(1);
    EXPECT_EQ(draws(5), (std::vector<int32_t>{41, 18467, 6334, 26500, 19169}));
    CVX_SetRandomSeed(0);
    EXPECT_EQ(draws(5), (std::vector<int32_t>{38, 7719, 21238, 2437, 8855}));
    CVX_SetRandomSeed(1); // reseeding starts over
    EXPECT_EQ(draws(1), std::vector<int32_t>{41});
}

// Both tables start from the same first draw, 7584: 7584 % 255 = 189 and 7584 % 254 = 218. The
// remainder never reaches its divisor, hence the highest bytes 254 and 253.
TEST_F(RandomTest, PictureBuildsBothTablesFromTheSeed) {
    CVX_SetRandomSeed(12345);
    picture(8, 8, 16);
    const RandomBytes& t255 = brush().randArray255;
    const RandomBytes& t254 = brush().randArray254;
    EXPECT_EQ(t255.length, 1000000);
    EXPECT_EQ(t254.length, 1000000);
    EXPECT_EQ(head(t255, 5), (std::vector<int32_t>{189, 39, 40, 195, 218}));
    EXPECT_EQ(head(t254, 5), (std::vector<int32_t>{218, 114, 141, 27, 240}));
    uint8_t hi255 = 0, hi254 = 0;
    for (std::size_t i = 0; i < t255.bytes.size(); ++i) {
        hi255 = std::max(hi255, t255.bytes[i]);
        hi254 = std::max(hi254, t254.bytes[i]);
    }
    EXPECT_EQ(hi255, 254);
    EXPECT_EQ(hi254, 253);

    CVX_DeleteImage();
    EXPECT_TRUE(brush().randArray255.bytes.empty());
    EXPECT_TRUE(brush().randArray254.bytes.empty());
}

TEST_F(RandomTest, VariationTablesRebuiltOnlyWhenNeeded) {
    // Before any picture the limit is 0: nothing is built, nothing fails.
    CVX_SetPixColorVary(50);
    EXPECT_TRUE(brush().pixColorVaryArray.bytes.empty());

    CVX_SetRandomSeed(7);
    picture(8, 8, 10);
    // Zero and negative amounts are stored but build no table.
    CVX_SetPixColorVary(0);
    CVX_SetPixLumVary(-3);
    EXPECT_TRUE(brush().pixColorVaryArray.bytes.empty());
    EXPECT_TRUE(brush().pixLumVaryArray.bytes.empty());
    EXPECT_EQ(brush().pixLumVary, -3);

    CVX_SetPixColorVary(50);
    CVX_SetPixLumVary(60);
    // The length is three times the limit, 3 * 10.
    ASSERT_EQ(brush().pixColorVaryArray.length, 30);
    ASSERT_EQ(brush().pixLumVaryArray.length, 30);
    // Built after a reseed: byte i is the low byte of draw i % 1000 (or % 256).
    brush::seedRandom(7);
    // One run of draws predicts both tables, as each build starts again from the seed. The second
    // draw is 17422: % 1000 gives 422, whose low byte is 166, while % 256 gives 14.
    for (int i = 0; i < 30; ++i) {
        const int32_t r = brush::drawRandom();
        EXPECT_EQ(brush().pixColorVaryArray.bytes[i], static_cast<uint8_t>(r % 1000)) << i;
        EXPECT_EQ(brush().pixLumVaryArray.bytes[i], r % 256) << i;
    }

    const uint8_t* before = brush().pixColorVaryArray.bytes.data();
    brush::seedRandom(99);
    // Records what seed 99 draws first, so that the setter below can be shown to leave the
    // generator alone.
    const int32_t first = brush::drawRandom();
    brush::seedRandom(99);
    CVX_SetPixColorVary(80); // same limit: kept, and the generator is not reseeded
    EXPECT_EQ(brush().pixColorVaryArray.bytes.data(), before);
    EXPECT_EQ(brush::drawRandom(), first);

    // The tables survive a delete; a new limit rebuilds them at the next setter call.
    CVX_DeleteImage();
    EXPECT_EQ(brush().pixColorVaryArray.length, 30);
    picture(8, 8, 20);
    CVX_SetPixColorVary(80);
    EXPECT_EQ(brush().pixColorVaryArray.length, 60);
    EXPECT_EQ(brush().pixColorVaryArray.bytes.size(), 60u);
}

// A failed allocation must leave the table empty with length 0 and store the error text, without
// an exception reaching the caller. The same table can be built afterwards.
TEST_F(RandomTest, MakeFailureKeepsLengthAndStoresText) {
    picture(8, 8, 10);
    RandomBytes t;
    CVX_SetLastError("");
    alloc::armFailure(0);
    brush::makeRandArrayByte(t, 256, 30);
    // Disarmed before the checks, so that the forced failure is confined to the call under test.
    alloc::disarm();
    EXPECT_STREQ(lastError(), "MakeRandArrayByte Excpt");
    EXPECT_EQ(t.length, 0);
    EXPECT_TRUE(t.bytes.empty());

    brush::makeRandArrayByte(t, 256, 30);
    EXPECT_EQ(t.length, 30);
    brush::deleteRandArrayByte(t);
    EXPECT_TRUE(t.bytes.empty());
}

} // namespace
} // namespace cvx::test
