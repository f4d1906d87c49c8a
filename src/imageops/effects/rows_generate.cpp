// Generator rows: patterns drawn by numbered script effects in the call's colour over the
// layer (script pipeline). Each sets the constant 12 at its listed index first, then its
// values in the listed order.
#include "imageops/effects/rows.h"
#include "platform/script/generator_effects.h"

namespace cvx::imageops::effects::rows {

namespace sc = platform::script;

namespace {

// Each generator turns the call's arguments into one ordered list of index and value pairs and
// gives it to script together with an effect id. An index has meaning only within its own effect:
// the constant 12, the colour bytes and the flags move from row to row, so a list cannot be copied
// from one generator to another unchanged. The small helpers unpack the colour, which holds red in
// its lowest byte, and scale a parameter by the call's u2.
int32_t red(const EffectArgs& a) noexcept {
    return static_cast<int32_t>(a.colour & 0xFF);
}
// A colour of 0xFF8040 splits into red 64, green 128 and blue 255; bits above the low 24 are
// ignored.
int32_t green(const EffectArgs& a) noexcept {
    return static_cast<int32_t>((a.colour >> 8) & 0xFF);
}
int32_t blue(const EffectArgs& a) noexcept {
    return static_cast<int32_t>((a.colour >> 16) & 0xFF);
}
// The product is formed first and converted once: a.u2 = 3 with P(k) = 20 gives 60.
int32_t u2(const EffectArgs& a, int k) noexcept {
    return toInt(a.u2 * a.P(k));
}

} // namespace

void lines(Context& c) {
    const EffectArgs& a = c.a;
    // Index 6 takes P(4) as a percentage of 360, so 25 gives 90.
    script(c, sc::kLinesEffect,
           {{14, 12},
            {3, a.n0},
            {4, u2(a, 1)},
            {5, toInt(a.P(2) * 10)},
            {18, toInt(a.P(3))},
            {6, toInt(a.P(4) * 0.01 * 360)},
            {7, toInt(a.P(5) * 0.25)},
            {17, toInt(a.P(6))},
            {15, a.f1},
            {16, a.f2},
            {8, red(a)},
            {9, green(a)},
            {10, blue(a)}});
}
void points(Context& c) {
    const EffectArgs& a = c.a;
    // Index 4 scales by u1 here, not by u2, so the u2 helper does not fit.
    script(c, sc::kPointsEffect,
           {{12, 12},
            {3, a.n0},
            {4, toInt(a.u1 * a.P(1))},
            {5, toInt(a.P(2) * 0.25)},
            {14, toInt(a.P(3))},
            {13, a.f1},
            {6, red(a)},
            {7, green(a)},
            {8, blue(a)}});
}
void circles(Context& c) {
    const EffectArgs& a = c.a;
    // This is the list of lines without index 6, so the parameters after P(3) move up by one: the
    // 0.25 scale applies to P(4) here and to P(5) there.
    script(c, sc::kCirclesEffect,
           {{14, 12},
            {3, a.n0},
            {4, u2(a, 1)},
            {5, toInt(a.P(2) * 10)},
            {18, toInt(a.P(3))},
            {7, toInt(a.P(4) * 0.25)},
            {17, toInt(a.P(5))},
            {15, a.f1},
            {16, a.f2},
            {8, red(a)},
            {9, green(a)},
            {10, blue(a)}});
}
void rectangles(Context& c) {
    const EffectArgs& a = c.a;
    // P(2) and P(3) both scale by 10 and fill indices 5 and 6, which pushes the unscaled value at
    // index 18 to P(4).
    script(c, sc::kRectanglesEffect,
           {{14, 12},
            {3, a.n0},
            {4, u2(a, 1)},
            {5, toInt(a.P(2) * 10)},
            {6, toInt(a.P(3) * 10)},
            {18, toInt(a.P(4))},
            {7, toInt(a.P(5) * 0.25)},
            {17, toInt(a.P(6))},
            {15, a.f1},
            {16, a.f2},
            {8, red(a)},
            {9, green(a)},
            {10, blue(a)}});
}
void splines(Context& c) {
    const EffectArgs& a = c.a;
    // The constant sits at 15 and the colour at 9 to 11, one higher than in lines, and index 6 is
    // not set. P(2) = 50 gives 32 at index 5.
    script(c, sc::kSplinesEffect,
           {{15, 12},
            {3, a.n0},
            {4, u2(a, 1)},
            {5, toInt(a.P(2) * 0.64)},
            {7, toInt(a.P(3) * 10)},
            {18, toInt(a.P(4))},
            {8, toInt(a.P(5) * 0.25)},
            {17, toInt(a.P(6))},
            {16, a.f1},
            {9, red(a)},
            {10, green(a)},
            {11, blue(a)}});
}
void worms(Context& c) {
    const EffectArgs& a = c.a;
    // Index 16 holds P(5) here, whereas lines, circles and rectangles put the flag f2 there.
    script(c, sc::kWormsEffect,
           {{14, 12},
            {3, a.n0},
            {4, u2(a, 1)},
            {5, toInt(a.P(2) * 10)},
            {6, toInt(a.P(3) * 10)},
            {7, toInt(a.P(4) * 0.25)},
            {16, toInt(a.P(5))},
            {15, a.f1},
            {8, red(a)},
            {9, green(a)},
            {10, blue(a)}});
}
void fibers(Context& c) {
    const EffectArgs& a = c.a;
    // The added 4 makes index 4 start at 4 when P(1) is 0. This row passes no flag.
    script(c, sc::kFibersEffect,
           {{16, 12},
            {3, a.n0},
            {4, toInt(a.P(1) + 4)},
            {5, toInt(a.P(2) * 10)},
            {6, toInt(a.P(3) * 0.25)},
            {12, toInt(a.P(4))},
            {7, toInt(a.P(5) * 0.25)},
            {11, toInt(a.P(6))},
            {8, red(a)},
            {9, green(a)},
            {10, blue(a)}});
}
void trees(Context& c) {
    const EffectArgs& a = c.a;
    // Index 19 takes P(2) unscaled, and index 7 is not set. P(4) = 50 gives 5 at index 6.
    script(c, sc::kTreesEffect,
           {{15, 12},
            {3, a.n0},
            {4, u2(a, 1)},
            {19, toInt(a.P(2))},
            {5, toInt(a.P(3) * 10)},
            {6, toInt(a.P(4) * 0.1)},
            {8, toInt(a.P(5) * 0.25)},
            {17, toInt(a.P(6))},
            {16, a.f1},
            {9, red(a)},
            {10, green(a)},
            {11, blue(a)}});
}
void generateNoise(Context& c) {
    const EffectArgs& a = c.a;
    // Adding 1 to P(1) and P(2) gives indices 4 and 5 the value 1, not 0, when the parameters are
    // 0.
    script(c, sc::kNoiseEffect,
           {{13, 12},
            {3, a.n0},
            {4, toInt(a.P(1) + 1)},
            {5, toInt(a.P(2) + 1)},
            {6, toInt(a.P(3))},
            {14, a.f1},
            {7, red(a)},
            {8, green(a)},
            {9, blue(a)}});
}
void blobs(Context& c) {
    const EffectArgs& a = c.a;
    // Index 6 is not set; the colour starts at 7.
    script(c, sc::kBlobsEffect,
           {{13, 12},
            {3, a.n0},
            {4, u2(a, 1)},
            {5, toInt(a.P(2) * 10)},
            {14, a.f1},
            {7, red(a)},
            {8, green(a)},
            {9, blue(a)}});
}
void plasma(Context& c) {
    const EffectArgs& a = c.a;
    script(c, sc::kPlasmaEffect,
           {{11, 12},
            {3, a.n0},
            {4, toInt(a.P(1) * 5)},
            {12, a.f1},
            {5, red(a)},
            {6, green(a)},
            {7, blue(a)}});
}
void sinePlasma(Context& c) {
    const EffectArgs& a = c.a;
    // Index 3 holds a scaled P(1) instead of n0, which this row does not pass. P(1) = 60 gives
    // about 20, and P(3) = 40 gives 100 at index 5.
    script(c, sc::kSinePlasmaEffect,
           {{13, 12},
            {3, toInt(a.P(1) * 0.33333334)},
            {4, toInt(a.P(2) * 0.33333334)},
            {5, toInt(a.P(3) * 2.5)},
            {6, toInt(a.P(4) * 2.5)},
            {7, red(a)},
            {8, green(a)},
            {9, blue(a)}});
}
void fractalPlasma(Context& c) {
    const EffectArgs& a = c.a;
    // No P(k) is read; only n0, f1 and the colour shape the result.
    script(c, sc::kFractalPlasmaEffect,
           {{10, 12}, {3, a.n0}, {11, a.f1}, {4, red(a)}, {5, green(a)}, {6, blue(a)}});
}
void generatePerlinNoise(Context& c) {
    const EffectArgs& a = c.a;
    script(c, sc::kPerlinNoiseEffect,
           {{12, 12},
            {3, a.n0},
            {4, toInt(a.P(1) + 1)},
            {5, toInt(a.P(2) + 1)},
            {13, a.f1},
            {6, red(a)},
            {7, green(a)},
            {8, blue(a)}});
}
void pattern(Context& c) {
    const EffectArgs& a = c.a;
    // The call's colour is not passed: index 6 takes n1, and index 3 takes P(1) where most rows
    // put n0.
    script(c, sc::kPatternEffect,
           {{10, 12},
            {3, toInt(a.P(1))},
            {4, toInt(a.P(2))},
            {12, toInt(a.P(3))},
            {5, toInt(a.P(4) * 0.25)},
            {11, toInt(a.P(5))},
            {6, a.n1},
            {13, a.f1}});
}

} // namespace cvx::imageops::effects::rows
