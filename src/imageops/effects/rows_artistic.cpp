// Artistic rows.
#include <algorithm>

#include "imageops/effects/rows.h"
#include "platform/script/filter_effects.h"

namespace cvx::imageops::effects::rows {

namespace sc = platform::script;

namespace {
// Cell size of "Halftone" and "Mosaic": int(P1 x 0.5), at least 1.
int32_t cellSize(const EffectArgs& a) noexcept {
    // P1 = 50 gives 25. P1 = 0 would give a cell of size 0, which the lower bound turns into 1.
    return std::max(toInt(a.P(1) * 0.5), 1);
}
} // namespace

void oilPaint(Context& c) {
    // With both values at 100 the radius is 15 - 1 = 14 and the level count 255.
    const int32_t r = toInt(c.a.P(1) * 0.01 * 15 - 1), levels = toInt(c.a.P(2) * 0.01 * 255);
    const int32_t bits = flagBits(c.a);
    colour24ToDst(c, [&](Const s, View d) { return c.op.oilPaint(s, d, r, levels, bits); });
}
void stipple(Context& c) {
    const int32_t density = toInt(c.a.P(1));
    colour24ToDst(c, [&](Const s, View d) { return c.op.stipple(s, d, density, c.a.n1, c.a.n2); });
}
void halftone(Context& c) {
    const int32_t d = cellSize(c.a);
    // F1 is handed over as the raw byte, not reduced to 0 or 1 as flagBits does.
    colour24(c, [&](View s) { return c.op.halftone(s, d, c.a.f1); });
}
void mosaic(Context& c) {
    const int32_t d = cellSize(c.a);
    // Works on the 32-bit buffer, so alpha is part of what the operation sees; halftone uses the
    // same cell size on 24-bit colour.
    layer(c, [&](View s) { return c.op.mosaic(s, d); });
}
void bevel(Context& c) {
    const int32_t width = toInt(c.a.P(1));
    // Both are whole numbers kept in doubles, as toInt runs before the conversion; 100 is 255.9
    // ahead of it.
    const double light = toInt(c.a.P(2) * 2.559), dark = toInt(c.a.P(3) * 2.559);
    colour24(c, [&](View s) { return c.op.bevel(s, width, light, dark); });
}
void crackle(Context& c) {
    const int32_t size = toInt(c.a.P(1));
    colour24ToDst(c, [&](Const s, View d) { return c.op.crackle(s, d, c.a.n1, size, c.a.f1); });
}
void dropShadow(Context& c) {
    // Receives the image from the operation and owns it until the row ends, so the view used for
    // the overlay stays valid.
    platform::OwnedImage shadow;
    if (!c.op.dropShadow(Const(c.s32), toInt(c.a.P(1)), toInt(c.a.P(2)), toInt(c.a.P(3) * 3.59),
                         shadow))
        return;
    // The image is laid at the top-left corner at its own size, clipped to D32.
    if (!shadow.empty()) c.op.overlay(c.d32, shadow.view(), 0, 0, 1.0, 0);
    // D32 is written whether or not an image was laid over it. The default operation reports
    // failure for an empty image, so success without one can come only from a replaced table
    // entry.
    c.write32(c.d32);
}
void emboss(Context& c) {
    // The factors 3.6 and 1/360 cancel to one hundredth, so the percentage becomes radians: 50
    // gives 3.14 here, half a turn, and 1.57 for the elevation.
    const float azimuth = static_cast<float>(c.a.P(1) * 3.6 * 0.002777777777777778 * 6.28);
    const float elevation = static_cast<float>(c.a.P(2) * 3.6 * 0.002777777777777778 * 3.14);
    const int32_t depth = toInt(c.a.P(3) * 0.5);
    const View g = c.plane();
    const View s24 = c.allocSrc24();
    const View d24 = c.allocDst24();
    // The three buffers are requested first and tested together, so no operation runs with a part
    // of them lacking.
    if (!g.pixels || !s24.pixels || !d24.pixels) return;
    if (!c.op.grey(Const(s24), g)) return;
    // The relief comes from the grey plane, while the colour source is passed next to it; S24 must
    // therefore stay unchanged after the grey step.
    if (c.op.emboss(Const(g), azimuth, elevation, depth, Const(s24), d24)) c.write24(d24);
}
void fingerprint(Context& c) {
    // Two planes are needed because the operation reads one while writing the other.
    const View g = c.plane(), e = c.plane();
    if (!g.pixels || !e.pixels) return;
    // Takes S32 as it stands, without a reload, so the source is whatever the work buffer holds at
    // the call.
    if (!c.op.grey(Const(c.s32), g)) return;
    if (c.op.fingerprint(Const(g), e, toInt(c.a.P(1)), toInt(c.a.P(2) * 0.1), c.a.f1))
        c.grayTo24(e);
}
void gauzy(Context& c) {
    const float g1 = static_cast<float>(c.a.P(1) * 0.01), g2 = static_cast<float>(c.a.P(2) * 0.01);
    const float g3 = static_cast<float>(c.a.P(3) * 0.01);
    colour24ToDst(c, [&](Const s, View d) { return c.op.gauzy(s, d, g1, g2, g3, c.a.n1); });
}
void scribble(Context& c) {
    const int32_t strength = toInt(c.a.P(1));
    colour24ToDst(c,
                  [&](Const s, View d) { return c.op.scribble(s, d, c.a.n1, c.a.f1, strength); });
}
void bump(Context& c) {
    // The added 1 keeps the first two values from falling to 0 when P1 or P2 is 0. The third is
    // centred: 0 gives -25, 50 gives 0 and 100 gives 25.
    script(c, sc::kBumpEffect,
           {{3, toInt(c.a.P(1) * 2.55 + 1)},
            {4, toInt(c.a.P(2) * 0.5 + 1)},
            {5, toInt(c.a.P(3) * 0.5 - 25)}});
}
void emboss2(Context& c) {
    // The indices run 3, 4, 5, 7, with 6 left unset. At 50 percent the second value is 180 and the
    // third 90.
    script(c, sc::kEmboss2Effect,
           {{3, toInt(c.a.P(1) * 2.55 + 1)},
            {4, toInt(c.a.P(2) * 3.6)},
            {5, toInt(c.a.P(3) * 1.8)},
            {7, toInt(c.a.P(4))}});
}

} // namespace cvx::imageops::effects::rows
