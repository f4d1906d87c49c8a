// Generator rows: every one draws on a uniform white picture, the seed repeats a result, the
// density units scale the counts, and huge values still finish.
#include <gtest/gtest.h>

#include <vector>

#include "effects_fixture.h"
#include "imageops/effects/dispatch.h"
#include "imageops/effects/operations.h"
#include "platform/script/generator_effects.h"
#include "platform/script/script.h"

using namespace cvxtest;
namespace fx = cvx::imageops::effects;
namespace sc = cvx::platform::script;

namespace {

// Both EachDrawsOnWhiteAndRepeatsItsSeed and HugeValuesFinish walk this list, so a name added here
// must draw on the 8 x 8 white picture, repeat for an equal seed and also survive the extreme
// values.
const char* const kGenerators[] = {"Lines",          "Points",
                                   "Circles",        "Rectangles",
                                   "Splines",        "Worms",
                                   "Fibers",         "Trees",
                                   "Generate Noise", "Blobs",
                                   "Plasma",         "Sine Plasma",
                                   "Fractal Plasma", "Generate Perlin Noise",
                                   "Pattern"};

// Lives at namespace scope because the recording effect below is a lambda without captures and has
// no other way to hand its values back to the test.
sc::EffectValues seen;

class Generators : public EffectsTest {
  protected:
    // Runs after each test, even one that an ASSERT left early, so a recorder registered for
    // "Lines" cannot answer in the test that follows.
    void TearDown() override {
        sc::unregisterEffect(sc::kLinesEffect);
        EffectsTest::TearDown();
    }
    // The seed goes in the first number slot and the same value in all six value slots, so one
    // argument drives whatever settings a generator reads.
    static int32_t generate(const char* name, int32_t seed, int32_t value = 500) {
        return CVX_IPLImageProcess(0, name, seed, value, value, value, value, value, value, 1, 0, 0,
                                   0, 0, 0, 0, 0, 200, 40, 10, nullptr);
    }
    static Rgba white() { return Rgba(kW * kH * 4, 255); }
};

TEST_F(Generators, EachDrawsOnWhiteAndRepeatsItsSeed) {
    for (const char* name : kGenerators) {
        SCOPED_TRACE(name);
        load(white());
        ASSERT_EQ(generate(name, 5), 1);
        const Rgba first = layerImage();
        EXPECT_NE(first, white());
        for (size_t i = 3; i < first.size(); i += 4)
            ASSERT_EQ(first[i], 255);
        // The first run drew on the layer, so it must be white again before the second; otherwise
        // the seed would be tested on a different start picture.
        load(white());
        ASSERT_EQ(generate(name, 5), 1);
        EXPECT_EQ(layerImage(), first);
    }
    // Another seed places the lines elsewhere.
    picture(200, 100);
    // layerImage() is fixed to the 8 x 8 size, so the larger picture is read and written here with
    // its own stride of 800 bytes.
    std::vector<uint8_t> img(200 * 100 * 4);
    const std::vector<uint8_t> blank(200 * 100 * 4, 255);
    ASSERT_EQ(CVX_LoadRGBA32Layer(blank.data(), 200 * 4, kLayer, 200, 100, 0), 100);
    ASSERT_EQ(generate("Lines", 5, 100), 1);
    ASSERT_EQ(CVX_GetRGBA32Layer(img.data(), 200 * 4, kLayer), 100);
    const std::vector<uint8_t> five = img;
    EXPECT_NE(five, blank);
    ASSERT_EQ(CVX_LoadRGBA32Layer(blank.data(), 200 * 4, kLayer, 200, 100, 0), 100);
    ASSERT_EQ(generate("Lines", 6, 100), 1);
    ASSERT_EQ(CVX_GetRGBA32Layer(img.data(), 200 * 4, kLayer), 100);
    EXPECT_NE(img, five);
}

TEST_F(Generators, CountsScaleWithThePictureArea) {
    sc::registerEffect(sc::kLinesEffect, [](uint8_t*, int32_t, int32_t, const sc::EffectValues& v) {
        seen = v;
        return true;
    });
    picture(1000, 1000);
    ASSERT_EQ(CVX_IPLImageProcess(0, "Lines", 3, 100, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 9, 8,
                                  7, nullptr),
              1);
    // A setting of 100 gives 1000 on a million pixels but 10 on the 2500 pixels below. The area
    // shrinks 400 times and the count only 100 times, so small pictures do not follow strict
    // proportion, which would give 2.5.
    EXPECT_EQ(seen[4], 1000);
    EXPECT_EQ(seen[14], 12);
    // The remaining slots are passed through unscaled: the seed 3 in slot 3, the flags 1 and 2 in
    // slots 15 and 16, and the colour 9, 8, 7 in slots 8 to 10.
    EXPECT_EQ(seen[3], 3);
    EXPECT_EQ(seen[15], 1);
    EXPECT_EQ(seen[16], 2);
    EXPECT_EQ(seen[8], 9);
    EXPECT_EQ(seen[9], 8);
    EXPECT_EQ(seen[10], 7);
    picture(50, 50);
    ASSERT_EQ(CVX_IPLImageProcess(0, "Lines", 3, 100, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 9, 8,
                                  7, nullptr),
              1);
    EXPECT_EQ(seen[4], 10);
}

TEST_F(Generators, HugeValuesFinish) {
    picture(64, 48);
    for (const char* name : kGenerators) {
        SCOPED_TRACE(name);
        // Only completion and the return value are checked here; what gets drawn at either extreme
        // is left open.
        EXPECT_EQ(generate(name, 1, 2147483647), 1);
        EXPECT_EQ(generate(name, 1, -2147483647), 1);
    }
}

} // namespace
