// Distortion rows: warping transforms, polygon warps, two-pass script distortions and flips.
#include "engine/transfer.h"
#include "imageops/effects/rows.h"
#include "platform/script/distortion_effects.h"
#include "platform/script/rotate_effect.h"

namespace cvx::imageops::effects::rows {

namespace sc = platform::script;

namespace {

// A centre offset from the picture centre, from a percentage: 50 gives 0, 0 gives -W, 100 W.
int32_t offsetX(const EffectArgs& a, int k) noexcept {
    // For a width of 200, 75 gives 150 * 2 - 200 = 100, the right edge. The ends, -200 and 200,
    // lie half a picture outside.
    return toInt(a.width * (a.P(k) * 0.01) * 2 - a.width);
}
// The same mapping over the height, so equal percentages give different pixel offsets in a picture
// that is not square.
int32_t offsetY(const EffectArgs& a, int k) noexcept {
    return toInt(a.height * (a.P(k) * 0.01) * 2 - a.height);
}
// A radius from a percentage of the larger side.
double radius(const EffectArgs& a, int k) noexcept {
    // A whole number of pixels returned as a double: 50 percent in an 800 x 600 picture gives 400.
    return toInt(a.P(k) * 0.01 * a.larger);
}
// Degrees centred on 50: 0 gives -180, 50 gives 0 and 75 gives 90.
double angle(const EffectArgs& a, int k) noexcept {
    return toInt(a.P(k) * 0.01 * 360 - 180);
}
// The wave amplitude, held in single precision.
double waveAmplitude(const EffectArgs& a) noexcept {
    // P1 = 100 gives 20. The cast rounds to float before the value widens again, so removing it
    // would change the last digits passed on.
    return static_cast<float>(a.P(1) * 0.01 * 20);
}

// Projective warp of S32 onto the given corners over D32 filled with the colour, alpha 0.
void polygon(Context& c, const im::Point corners[4]) {
    const int32_t w = c.a.width, h = c.a.height;
    const uint32_t col = c.a.colour;
    // The colour is unpacked from the lowest byte up: 0x332211 fills with 0x11, 0x22, 0x33. The
    // fill has to precede the warp, since it is what remains visible outside the target corners.
    clearRGBA32(c.d32.pixels, w * 4, col & 0xFF, (col >> 8) & 0xFF, (col >> 16) & 0xFF, 0);
    // Bottom-left, top-left, top-right, bottom-right, with the last pixel at w - 1 and h - 1.
    // Callers must list their corners in this order or the picture comes out twisted.
    const im::Point from[4] = {{0, h - 1}, {0, 0}, {w - 1, 0}, {w - 1, h - 1}};
    if (c.op.polygonWarp(Const(c.s32), c.d32, from, corners)) c.write32(c.d32);
}

} // namespace

void elliptical(Context& c) {
    const EffectArgs& a = c.a;
    transform(c, [&](int32_t w, int32_t h) {
        // The two radii are percentages of their own sides, not of the larger one as radius()
        // takes them, so equal values follow the picture's proportions.
        return c.op.addEllipticalTransform(w, h, toInt(a.P(1) * 0.01 * w), toInt(a.P(2) * 0.01 * h),
                                           0, 0, a.n1);
    });
}
void lens(Context& c) {
    transform(
        c, [&](int32_t w, int32_t h) { return c.op.addLensTransform(w, h, radius(c.a, 1), 0, 0); });
}
void marble(Context& c) {
    // The first value runs from 0.5 to 5.5, the other two from 3 to 83, so none of them reaches 0
    // for percentages from 0 to 100.
    const float m1 = static_cast<float>(c.a.P(1) * 0.01 * 5 + 0.5);
    const float m2 = static_cast<float>(c.a.P(2) * 0.01 * 80 + 3);
    const float m3 = static_cast<float>(c.a.P(3) * 0.01 * 80 + 3);
    transform(c, [&](int32_t w, int32_t h) { return c.op.addMarbleTransform(w, h, m1, m2, m3); });
}
void offset(Context& c) {
    transform(c, [&](int32_t w, int32_t h) {
        return c.op.addOffsetTransform(w, h, offsetX(c.a, 1), offsetY(c.a, 2), c.a.n1);
    });
}
void perspective(Context& c) {
    const int32_t w = c.a.width, h = c.a.height;
    // Half a side divided by 100, that is, the pixels a corner moves for each percent below 100.
    const double hw = w * 0.5 * 0.01, hh = h * 0.5 * 0.01;
    // P1 shortens the left side and P3 the right one, while P2 narrows the top and P4 the bottom.
    // With a height of 200 and P1 = 50, a is 50 and the left side runs from y = 50 to y = 149. All
    // four at 100 leave the picture's own corners.
    const int32_t a = toInt((100 - c.a.P(1)) * hh), b = toInt((100 - c.a.P(2)) * hw);
    const int32_t cc = toInt((100 - c.a.P(3)) * hh), d = toInt((100 - c.a.P(4)) * hw);
    const im::Point to[4] = {{d, h - 1 - a}, {b, a}, {w - 1 - b, cc}, {w - 1 - d, h - 1 - cc}};
    polygon(c, to);
}
void warp(Context& c) {
    const int32_t w = c.a.width, h = c.a.height;
    const double hw = w * 0.5 * 0.01, hh = h * 0.5 * 0.01;
    // Indexed from 1 to match the value numbers; slot 0 stays unset and is not read.
    int32_t x[5], y[5];
    for (int k = 1; k <= 4; ++k) {
        x[k] = toInt((100 - c.a.P(k)) * hw);
        y[k] = toInt((100 - c.a.P(k)) * hh);
    }
    // Here each value draws one corner towards the centre along both axes. For a 200 x 100
    // picture, P1 = 50 gives insets of 50 and 25, which puts the bottom-left corner at (50, 74).
    const im::Point to[4] = {
        {x[1], h - 1 - y[1]}, {x[2], y[2]}, {w - 1 - x[3], y[3]}, {w - 1 - x[4], h - 1 - y[4]}};
    polygon(c, to);
}
void pinch(Context& c) {
    transform(c, [&](int32_t w, int32_t h) {
        // P2 goes in without centring or scaling, while the last two values place the centre.
        return c.op.addPinchTransform(w, h, radius(c.a, 1), toInt(c.a.P(2)), offsetX(c.a, 3),
                                      offsetY(c.a, 4));
    });
}
void ripple(Context& c) {
    transform(c, [&](int32_t w, int32_t h) {
        return c.op.addRippleTransform(w, h, radius(c.a, 1), toInt(c.a.P(2)), toInt(c.a.P(3)),
                                       offsetX(c.a, 4), offsetY(c.a, 5), c.a.n1);
    });
}
void spin(Context& c) {
    transform(c, [&](int32_t w, int32_t h) {
        return c.op.addSpinTransform(w, h, radius(c.a, 1), angle(c.a, 2), offsetX(c.a, 3),
                                     offsetY(c.a, 4));
    });
}
void spinWave(Context& c) {
    transform(c, [&](int32_t w, int32_t h) {
        // Takes the arguments of spin plus one more value, so the centre moves from P3 and P4 to
        // P4 and P5.
        return c.op.addSpinWaveTransform(w, h, radius(c.a, 1), angle(c.a, 2), toInt(c.a.P(3)),
                                         offsetX(c.a, 4), offsetY(c.a, 5));
    });
}
void wave(Context& c) {
    transform(c, [&](int32_t w, int32_t h) {
        return c.op.addWaveTransform(w, h, waveAmplitude(c.a), toInt(c.a.P(2)), c.a.n1);
    });
}
void wow(Context& c) {
    transform(c, [&](int32_t w, int32_t h) {
        return c.op.addWowTransform(w, h, radius(c.a, 1), c.a.n1);
    });
}
void zigZag(Context& c) {
    transform(c, [&](int32_t w, int32_t h) {
        // Takes its arguments exactly as wave does; just the transform added differs.
        return c.op.addZigZagTransform(w, h, waveAmplitude(c.a), toInt(c.a.P(2)), c.a.n1);
    });
}
void frostedGlass(Context& c) {
    // Renders with mode 0 in place of the default 2. The strength passed on is half of P1, so 100
    // gives 50.
    transform(
        c,
        [&](int32_t w, int32_t h) { return c.op.addRandomTransform(w, h, toInt(c.a.P(1) * 0.5)); },
        0);
}

void twirl(Context& c) {
    // Values below 1 are raised first, so that 0 does not reach the script.
    const double p2 = c.a.P(2) < 1.0 ? 1.0 : c.a.P(2), p3 = c.a.P(3) < 1.0 ? 1.0 : c.a.P(3);
    // P1 is centred on 50: 0 gives -360, 50 gives 0 and 100 gives 360.
    twoPassScript(c, sc::kTwirlEffect,
                  {{3, toInt(c.a.P(1) * 7.2 - 360)}, {4, toInt(p2)}, {5, toInt(p3)}, {7, c.a.f1}});
}
void sineDistortion(Context& c) {
    const EffectArgs& a = c.a;
    // The factor is a little over one third, so multiples of three do not land just below a whole
    // number: 30 gives 10.0000002 before toInt.
    twoPassScript(c, sc::kSineDistortionEffect,
                  {{3, toInt(a.P(1) * 8)},
                   {4, toInt(a.P(2) * 8)},
                   {5, toInt(a.P(3) * 0.33333334)},
                   {6, toInt(a.P(4) * 0.33333334)},
                   {7, toInt(a.P(5) * 8)},
                   {8, toInt(a.P(6) * 8)},
                   {9, a.f1}});
}
void kaleidoscope(Context& c) {
    const EffectArgs& a = c.a;
    twoPassScript(c, sc::kKaleidoscopeEffect,
                  {{3, toInt(a.P(1) * 8)},
                   {4, toInt(a.P(2) * 8)},
                   {5, toInt(a.P(3) * 0.33333334)},
                   {6, a.n1}});
}
void scratch(Context& c) {
    const EffectArgs& a = c.a;
    // Index 8 is not set, and both flags are passed as raw bytes.
    twoPassScript(c, sc::kScratchEffect,
                  {{3, a.n0},
                   {4, toInt(a.P(1))},
                   {5, toInt(a.P(2) * 4)},
                   {6, toInt(a.P(3) * 3.6)},
                   {7, a.f1},
                   {9, a.f2}});
}
void waves(Context& c) {
    const EffectArgs& a = c.a;
    // build() sets the values in the order listed, so index 6 is set before index 5.
    twoPassScript(
        c, sc::kWavesEffect,
        {{3, toInt(a.P(1) * 10)}, {4, toInt(a.P(2) * 5)}, {6, toInt(a.P(3) * 3.6)}, {5, a.f1}});
}
void divider(Context& c) {
    twoPassScript(c, sc::kDividerEffect, {{3, toInt(c.a.P(1))}, {4, toInt(c.a.P(2))}});
}
void carpet(Context& c) {
    twoPassScript(c, sc::kCarpetEffect, {{3, toInt(c.a.P(1) * 5)}, {4, toInt(c.a.P(2) * 5)}});
}
void glass(Context& c) {
    // Index 3 takes N0 as it is, so the percentages start at index 4, one place later than in
    // divider and carpet.
    twoPassScript(c, sc::kGlassEffect,
                  {{3, c.a.n0}, {4, toInt(c.a.P(1) * 10)}, {5, toInt(c.a.P(2) * 0.25)}});
}
void voxel(Context& c) {
    // The offset of 4 is the least value sent for percentages from 0 up; 100 gives 104.
    twoPassScript(c, sc::kVoxelEffect, {{3, toInt(c.a.P(1) + 4)}});
}
void zoom(Context& c) {
    const EffectArgs& a = c.a;
    // The added 1 keeps the first value at 1 or more for P1 from 0 up. The next two are centred,
    // running from -1000 to 1000 with 0 at 50.
    twoPassScript(c, sc::kZoomEffect,
                  {{3, toInt(a.P(1) * 10 + 1)},
                   {4, toInt(a.P(2) * 20 - 1000)},
                   {5, toInt(a.P(3) * 20 - 1000)},
                   {7, a.f1}});
}
void rotate(Context& c) {
    // The angle uses twirl's mapping, so 50 means no turn. The second value runs from 1 to 1001.
    twoPassScript(c, sc::kRotateEffect,
                  {{3, toInt(c.a.P(1) * 7.2 - 360)}, {4, toInt(c.a.P(2) * 10 + 1)}});
}
void tilt(Context& c) {
    // Both values are centred on 50, where they are 0, and reach -1000 and 1000 at the ends.
    twoPassScript(c, sc::kTiltEffect,
                  {{3, toInt(c.a.P(1) * 20 - 1000)}, {4, toInt(c.a.P(2) * 20 - 1000)}});
}
void seamless(Context& c) {
    twoPassScript(c, sc::kSeamlessEffect, {{3, toInt(c.a.P(1) * 3)}});
}

void horizontalFlip(Context& c) {
    // The flip happens inside S32, so the pipeline's reload matters: without it, a changed S32
    // would be flipped instead of the layer.
    layer(c, [&](View s) { return c.op.horizontalFlip(s); });
}
void verticalFlip(Context& c) {
    // Like the horizontal flip it needs no D32, and the layer is left alone when the operation
    // refuses.
    layer(c, [&](View s) { return c.op.verticalFlip(s); });
}

} // namespace cvx::imageops::effects::rows
