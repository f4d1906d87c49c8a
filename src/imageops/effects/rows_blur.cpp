// Blur and sharpen rows.
#include <algorithm>
#include <cstring>

#include "imageops/effects/rows.h"

namespace cvx::imageops::effects::rows {

void blur(Context& c) {
    const int32_t strength = toInt(c.a.P(1));
    direct(c, [&](Const s, View d) { return c.op.blur(s, d, strength, 15); });
}
void blurMore(Context& c) {
    // The radius runs from 0 to 20 for P1 from 0 to 100, and the mix from 0 to 1.
    const int32_t r = toInt(c.a.P(1) * 0.2);
    const double mix = c.a.P(2) * 0.01;
    direct(c, [&](Const s, View d) { return c.op.blurMore(s, d, r, mix, 15); });
}
void gaussianBlur(Context& c) {
    // Stays a fraction, unlike the radius of blurMore: P1 = 10 gives 15 and P1 = 100 gives 150.
    const double r = c.a.P(1) * 0.01 * 150;
    direct(c, [&](Const s, View d) { return c.op.gaussianBlur(s, d, r, 15); });
}
void motionBlur(Context& c) {
    // P1 = 50 is an angle of 0, with -180 and 180 at the ends. The length reaches 20 at P2 = 100
    // and keeps its fraction.
    const double angle = c.a.P(1) * 0.01 * 360 - 180, length = c.a.P(2) * 0.2;
    const int32_t strength = toInt(c.a.P(3));
    direct(c, [&](Const s, View d) { return c.op.motionBlur(s, d, angle, length, strength, 0); });
}
void radialBlur(Context& c) {
    const double length = c.a.P(1) * 0.2;
    const int32_t strength = toInt(c.a.P(2));
    direct(c, [&](Const s, View d) { return c.op.motionBlur(s, d, 0.0, length, strength, 1); });
}
void zoomBlur(Context& c) {
    const double length = c.a.P(1) * 0.2;
    const int32_t strength = toInt(c.a.P(2));
    direct(c, [&](Const s, View d) { return c.op.motionBlur(s, d, 0.0, length, strength, 2); });
}
void sharpen(Context& c) {
    // With a reach of 1, the band of rows 32 to 63 is computed from source rows 31 to 64, so its
    // edge rows still see their true neighbours.
    const int32_t strength = toInt(c.a.P(1));
    // A 3x3 neighbourhood: each row depends on the rows next to it only.
    colour24ToDstBands(c, 1, [&](Const s, View d) { return c.op.sharpen(s, d, strength, 7); });
}
void sharpenMore(Context& c) {
    // The radius varies with P1, up to 10 at 100, so there is no fixed reach as in sharpen.
    const int32_t r = toInt(c.a.P(1) * 0.1);
    const float s = static_cast<float>(c.a.P(2) * 0.01);
    colour24ToDst(c, [&](Const src, View d) { return c.op.sharpenMore(src, d, r, s, 7); });
}

// Passes of "Unsharp Mask": int(P4 x 0.1), at least 1 and at most 10.
namespace {
int32_t unsharpPasses(const EffectArgs& a) noexcept {
    // P4 = 50 gives 5 passes; 0 is raised to 1, so D24 is always offered to the operation at least
    // once.
    return std::clamp(toInt(a.P(4) * 0.1), 1, 10);
}
} // namespace

void unsharpMask(Context& c) {
    const int32_t amount = toInt(c.a.P(1) * 2.55);
    const float radius = static_cast<float>(c.a.P(2) * 0.01);
    // Runs from 0.2 at P3 = 0 to 4.2 at 100, so it does not reach 0 within that range.
    const float threshold = static_cast<float>(c.a.P(3) * 0.04 + 0.2);
    const int32_t passes = unsharpPasses(c.a);
    const View s24 = c.allocSrc24();
    const View d24 = c.allocDst24();
    if (!s24.pixels || !d24.pixels) return;
    // Each pass sharpens the last one's result; the pass results do not stop the row.
    for (int32_t i = 0; i < passes; ++i) {
        c.op.unsharpMask(Const(s24), d24, amount, radius, threshold, 7);
        // Makes the result the next pass's source. The size comes from D24, so S24 has to have the
        // same stride and height.
        std::memcpy(s24.pixels, d24.pixels, static_cast<std::size_t>(d24.stride) * d24.height);
    }
    // Written once after the loop: the load is weighted by the selection, and writing after each
    // pass would apply that weight repeatedly.
    c.write24(d24);
}

} // namespace cvx::imageops::effects::rows
