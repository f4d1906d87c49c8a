/*
 * Checks the per-pixel mix functions against numbers that can be worked out by hand. The reference
 * context is read from the brush state after the colour banks, mode and amount are set; the helper
 * then fills one pixel, looks up the function for a mode and returns colour and alpha together.
 * Many modes choose or compute a colour f and blend it as (f x amount + paint x (255 - amount)) >>
 * 8. The weights add up to 255 while the shift divides by 256, so even unchanged paint comes out
 * slightly darker.
 */
#include <array>

#include "brush/mix.h"
#include "brush/random.h"
#include "brush_fixture.h"

namespace cvx::test {
namespace {
using brush::MixContext;
using brush::MixPixel;

using Rgb = std::array<uint32_t, 3>;

// The reference pixel: paint colour (101, 201, 51) << 8, lightness 30122, over
// D' = (12800, 20480, 40960), opaque, amount 200, banks (10, 20, 30), (200, 100, 50),
// (90, 180, 250), (255, 255, 255).
const Rgb kMid = {25856, 51456, 13056};
// Lightness is the mean of the three channels, rounded down: kMid gives 90368 / 3 = 30122. The
// three paints lie near the bottom, just under the middle and near the top of the range, so modes
// that choose by lightness take different branches.
const Rgb kDark = {5120, 7680, 10240};     // (20, 30, 40): lightness 7680
const Rgb kBright = {61440, 64000, 58880}; // (240, 250, 230): lightness 61440
const Rgb kDest = {12800, 20480, 40960};

// The banks and the amount must be set before the context is made, since it is built from the
// brush state. The default amount 200 leaves a rest of 55 for the paint.
MixContext reference(int32_t amount = 200) {
    CVX_SetColorBanks(10, 20, 30, 200, 100, 50, 90, 180, 250, 255, 255, 255);
    CVX_SetMixMode(32, amount);
    return brush::mixContextFromState();
}

struct Out {
    Rgb o;
    uint32_t a;
    bool operator==(const Out&) const = default;
};

// Lets GoogleTest print the numbers when a comparison fails; it is found by argument-dependent
// lookup, so it has to stay in the namespace of Out.
std::ostream& operator<<(std::ostream& s, const Out& o) {
    return s << "(" << o.o[0] << ", " << o.o[1] << ", " << o.o[2] << "; " << o.a << ")";
}

// The mode is passed here directly, so the one set in the brush state does not decide which
// function runs.
Out mix(int32_t mode, const MixContext& m, const Rgb& c, const Rgb& d = kDest, uint32_t da = 65535,
        uint32_t ac = 65535) {
    MixPixel p{};
    for (int i = 0; i < 3; ++i)
        p.c[i] = c[i], p.d[i] = d[i];
    p.ac = ac;
    p.da = da;
    brush::mixFunction(mode)(m, p);
    return Out{{p.o[0], p.o[1], p.o[2]}, p.a};
}

// The expected result where a mode leaves the destination as it was.
const Out kKeep = {kDest, 65535};

using MixTest = BrushTest;

// Mode 249 shows the pattern: kMid is below the middle, so red uses bank 0 and gives (2560 x 200 +
// 25856 x 55) >> 8 = 7555, while kBright uses bank 1 and gives (51200 x 200 + 61440 x 55) >> 8 =
// 53200. Where f is the paint itself, as for kMid in mode 255, red is 25856 x 255 >> 8 = 25755.
// Mode 340 puts the lightness into alpha and a middle grey into the colour.
TEST_F(MixTest, BankAndLevelModes) {
    const MixContext m = reference();
    const struct {
        int32_t mode;
        Out mid, dark, bright;
    } cases[] = {
        {249,
         {{7555, 15055, 8805}, 65535},
         {{3100, 5650, 8200}, 65535},
         {{53200, 33750, 22650}, 65535}},
        {250,
         {{45555, 31055, 12805}, 65535},
         {{3100, 5650, 8200}, 65535},
         {{31200, 49750, 62650}, 65535}},
        {251,
         {{45555, 31055, 12805}, 65535},
         {{3100, 5650, 8200}, 65535},
         {{64200, 64750, 63650}, 65535}},
        {252,
         {{42437, 29742, 12476}, 65535},
         {{12006, 9400, 9137}, 65535},
         {{33950, 47750, 57650}, 65535}},
        {253,
         {{7555, 15055, 8805}, 65535},
         {{3100, 5650, 8200}, 65535},
         {{23200, 29750, 44650}, 65535}},
        {254,
         {{15555, 27055, 34805}, 65535},
         {{11100, 17650, 34200}, 65535},
         {{15200, 17750, 18650}, 65535}},
        {255,
         {{25755, 51255, 13005}, 65535},
         {{3100, 5650, 8200}, 65535},
         {{53200, 33750, 22650}, 65535}},
        {256, {{25755, 51255, 13005}, 65535}, kKeep, {{61200, 63750, 58650}, 65535}},
        {257, {{25755, 51255, 13005}, 65535}, {{5100, 7650, 10200}, 65535}, kKeep},
        {258, {{25755, 51255, 13005}, 65535}, kKeep, kKeep},
        {259, kKeep, {{3100, 5650, 8200}, 65535}, kKeep},
        {260, kKeep, kKeep, {{15200, 17750, 18650}, 65535}},
        {261,
         {{22621, 45187, 19871}, 65535},
         {{1100, 1650, 2200}, 65535},
         {{64399, 64949, 63849}, 65535}},
        {262,
         {{31154, 62254, 2805}, 65535},
         {{1100, 1650, 2200}, 65535},
         {{64399, 64949, 63849}, 65535}},
        {295,
         {{25600, 51200, 12800}, 65535},
         {{5120, 7680, 10240}, 65535},
         {{61440, 64000, 58880}, 65535}},
        {340,
         {{32767, 32767, 32767}, 30122},
         {{32767, 32767, 32767}, 7680},
         {{32767, 32767, 32767}, 61440}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mix(c.mode, m, kMid), c.mid) << c.mode;
        EXPECT_EQ(mix(c.mode, m, kDark), c.dark) << c.mode;
        EXPECT_EQ(mix(c.mode, m, kBright), c.bright) << c.mode;
    }
}

// Mode 252 at the ends of its upper half, worked by hand with amount 200 (rest 55): at
// lightness 32767 the upper half starts with t = 0, so f is bank 1 (200, 100, 50) << 8; at
// white t = 65536 >> 8 = 256, so f is bank 2 (90, 180, 250) << 8; just below 32767 the lower
// half ends with t = 255.
TEST_F(MixTest, GradientAtTheEndsOfItsHalves) {
    const MixContext m = reference();
    const struct {
        Rgb c, o;
    } cases[] = {
        // (51200 x 200 + 40000 x 55) >> 8 = 48593, ...
        {{40000, 30000, 28301}, {48593, 26445, 16080}},
        // (23040 x 200 + 65535 x 55) >> 8 = 32079, ...
        {{65535, 65535, 65535}, {32079, 50079, 64079}},
        // f = (51200 x 255 + 2560) >> 8 = 51010, ...; (51010 x 200 + 32766 x 55) >> 8 = 46891
        {{32766, 32766, 32766}, {46891, 26977, 17023}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mix(252, m, c.c), (Out{c.o, 65535})) << c.c[0];
}

TEST_F(MixTest, ArithmeticModes) {
    // Soft light (42) has its own formula, (m + (s - m) x D) >> 16 with m the multiply and s
    // the screen of paint and destination; the layer mode of that name mixes differently.
    const MixContext m = reference();
    // Channels are limited before blending. In mode 47 green adds up to 51456 + 20480 = 71936, is
    // held to 65535 and gives (65535 x 200 + 51456 x 55) >> 8 = 62254. In mode 48 red falls below
    // zero, is held to 0, and only the paint's share 25856 x 55 >> 8 = 5555 remains.
    const struct {
        int32_t mode;
        Rgb o;
    } cases[] = {
        {32, {25856, 51456, 13056}}, {33, {9500, 23617, 9180}},   {34, {31810, 54692, 38630}},
        {35, {15555, 27055, 13005}}, {36, {25755, 51255, 34805}}, {37, {15755, 35255, 24605}},
        {38, {35755, 57253, 45005}}, {39, {27864, 42130, 32255}}, {40, {13445, 36180, 23256}},
        {41, {13445, 47130, 15555}}, {42, {9912, 20765, 21211}},  {43, {22071, 62254, 42766}},
        {44, {5555, 17423, 2805}},   {45, {8780, 34329, 27780}},  {46, {15458, 56965, 8223}},
        {47, {35755, 62254, 45005}}, {48, {5555, 16055, 2805}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mix(c.mode, m, kMid), (Out{c.o, 65535})) << c.mode;
}

TEST_F(MixTest, ArithmeticEdges) {
    // Amount 255 leaves a rest of 0, so the paint's share drops out and the result is f x 255 >>
    // 8, which shows the limits of each formula directly.
    const MixContext m = reference(255);
    // f = 65535 (dodge at C = 65534 over white), f = 0 (burn at C = 1 over black).
    EXPECT_EQ(mix(43, m, {65534, 65534, 65534}, {65535, 65535, 65535}).o[0],
              (65535u * 255 + 65534u * 0) >> 8);
    EXPECT_EQ(mix(44, m, {1, 1, 1}, {0, 0, 0}).o[0], 0u);
    // Multiply over white returns about the paint colour x 255/256.
    EXPECT_EQ(mix(33, m, kMid, {65535, 65535, 65535}).o,
              (Rgb{(25855u * 255) >> 8, (51455u * 255) >> 8, (13055u * 255) >> 8}));
}

// A kept pixel returns the destination's alpha, and a painted one the alpha passed in with the
// paint.
TEST_F(MixTest, KeepReturnsTheDestinationAlpha) {
    const MixContext m = reference();
    EXPECT_EQ(mix(258, m, kDark, kDest, 1234, 65535), (Out{kDest, 1234}));
    EXPECT_EQ(mix(249, m, kDark, kDest, 1234, 777).a, 777u);
}

// Mode 32 skips the blend, so the paint comes back without the 255/256 loss of the other modes.
TEST_F(MixTest, NormalIsThePaintWhateverTheAmount) {
    for (int32_t amount : {0, 1, 200, 255}) {
        const MixContext m = reference(amount);
        EXPECT_EQ(mix(32, m, kMid, kDest, 65535, 4321), (Out{kMid, 4321})) << amount;
    }
}

// With amount 0 the rest is 255, so f has no weight whatever the mode computes: 65280 x 255 >> 8 =
// 65025.
TEST_F(MixTest, AmountZeroGivesThePaintScaledBy255Over256) {
    const MixContext m = reference(0);
    for (int32_t mode : {33, 40, 47, 249, 252, 255, 261})
        EXPECT_EQ(mix(mode, m, {65280, 65280, 65280}).o, (Rgb{65025, 65025, 65025})) << mode;
}

// The results agree with clearing the low bits by a shift of (amount - 127) / 8. Amount 223 gives
// 96 / 8 = 12, so 25856 (0x6500) becomes 24576 (0x6000). From a shift of 16 on, nothing of a
// 16-bit channel is left.
TEST_F(MixTest, PosteriseShiftsAtTheExtremes) {
    EXPECT_EQ(mix(295, reference(127), kMid).o, kMid);           // shift 0
    EXPECT_EQ(mix(295, reference(119), kMid).o, (Rgb{0, 0, 0})); // shift -1: 31
    EXPECT_EQ(mix(295, reference(255), kMid).o, (Rgb{0, 0, 0})); // shift 16
    EXPECT_EQ(mix(295, reference(223), kMid).o, (Rgb{24576, 49152, 12288}));
}

// This mode also writes to the destination colour in the pixel, which the helper does not return,
// so the pixel is built by hand here.
TEST_F(MixTest, GreyModeReplacesTheDestination) {
    const MixContext m = reference();
    MixPixel p{};
    for (int i = 0; i < 3; ++i)
        p.c[i] = kMid[i], p.d[i] = kDest[i];
    p.ac = p.da = 65535;
    brush::mixFunction(340)(m, p);
    EXPECT_EQ((Rgb{p.d[0], p.d[1], p.d[2]}), (Rgb{32767, 32767, 32767}));
}

TEST_F(MixTest, OnlyModes253And254Draw) {
    const MixContext m = reference();
    for (int32_t mode : {32, 33, 42, 48, 249, 252, 253, 254, 255, 261, 295, 340}) {
        // Reseeding for each mode makes 41 the next draw; a mode that draws uses it up, and the
        // check then sees a later number.
        brush::seedRandom(1);
        mix(mode, m, kMid);
        const bool drew = brush::drawRandom() != 41;
        EXPECT_EQ(drew, mode == 253 || mode == 254) << mode;
    }
}

// The numbers lie next to the gaps around 32 to 48, 249 to 262, 295 and 340, plus the extremes of
// the type. The lookup must still return a function that can be called, and it acts as mode 32.
TEST_F(MixTest, NumbersOutsideTheTablePaintAsNormal) {
    const MixContext m = reference();
    for (int32_t mode : {0, 1, 31, 49, 248, 263, 294, 339, 341, -1, INT32_MAX, INT32_MIN}) {
        EXPECT_FALSE(brush::isMixMode(mode)) << mode;
        EXPECT_EQ(mix(mode, m, kMid, kDest, 65535, 99), (Out{kMid, 99})) << mode;
    }
    EXPECT_TRUE(brush::isMixMode(32));
    EXPECT_TRUE(brush::isMixMode(340));
}

} // namespace
} // namespace cvx::test
