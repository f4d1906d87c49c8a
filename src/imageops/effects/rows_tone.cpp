// Tone and colour rows.
#include <algorithm>

#include "imageops/effects/rows.h"
#include "platform/script/filter_effects.h"

namespace cvx::imageops::effects::rows {

namespace sc = platform::script;

// These rows change tone and colour by mapping P(k) onto the range an operation expects. Most work
// in place on the view from layer, and some go through colour24 instead. colorize and adjustHsv
// use script effects, grayscale fills a plane of its own, and watercolorTint writes to a separate
// destination.
void brightnessContrast(Context& c) {
    const double b = c.a.P(1) * 0.01 * 2 - 1, k = c.a.P(2) * 0.01 * 2 - 1;
    layer(c, [&](View s) { return c.op.adjustBrightnessContrast(s, b, k); });
}
void brightnessHistogramEqualize(Context& c) {
    // P(1) = 50 gives 127.95 before toInt. The stretch rows pass their parameters on unscaled
    // instead.
    const int32_t lo = toInt(c.a.P(1) * 2.559), hi = toInt(c.a.P(2) * 2.559);
    layer(c, [&](View s) { return c.op.brightnessHistogramEqualize(s, lo, hi); });
}
void brightnessHistogramStretch(Context& c) {
    layer(c, [&](View s) { return c.op.brightnessHistogramStretch(s, c.a.P(1), c.a.P(2)); });
}
void brightnessHistogramStretchHsl(Context& c) {
    layer(c, [&](View s) { return c.op.brightnessHistogramStretchHsl(s, c.a.P(1), c.a.P(2)); });
}
void gamma(Context& c) {
    // A gamma below 0.01 (value1 0 included) counts as 0.01.
    const double g = std::max(c.a.P(1) * 0.01 * 2, 0.01);
    layer(c, [&](View s) { return c.op.adjustGamma(s, g); });
}
void histogramEqualize(Context& c) {
    const int32_t lo = toInt(c.a.P(1) * 2.559), hi = toInt(c.a.P(2) * 2.559);
    layer(c, [&](View s) { return c.op.histogramEqualize(s, lo, hi, 15); });
}
void histogramStretch(Context& c) {
    layer(c, [&](View s) { return c.op.histogramStretch(s, c.a.P(1), c.a.P(2), 15); });
}
void colorize(Context& c) {
    script(c, sc::kColorizeEffect,
           {{3, toInt(c.a.P(1) * 2.55)}, {4, toInt(c.a.P(2) * 2.55)}, {5, toInt(c.a.P(3) * 2.55)}});
}
void adjustHsv(Context& c) {
    // P(1) = 50 gives 180, while P(2) and P(3) at 50 give 100.
    script(c, sc::kAdjustHsvEffect,
           {{3, toInt(c.a.P(1) * 3.6)}, {4, toInt(c.a.P(2) * 2)}, {5, toInt(c.a.P(3) * 2)}});
}
void duotone(Context& c) {
    // The colour comes from value1 .. value3, each clamped to a byte before packing.
    auto byte = [](double v) { return static_cast<uint32_t>(std::clamp(toInt(v), 0, 255)); };
    // P(1) goes into the lowest byte: 255, 128 and 0 pack to 0x80FF. Without the clamp, 300 would
    // spill into the next byte.
    const uint32_t d = byte(c.a.P(1)) | byte(c.a.P(2)) << 8 | byte(c.a.P(3)) << 16;
    layer(c, [&](View s) { return c.op.duotone(s, d); });
}
void grayscale(Context& c) {
    const View g = c.plane();
    if (!g.pixels) return;
    // The plane is written back only if grey succeeded, since otherwise its contents are not a
    // valid result.
    if (c.op.grey(Const(c.s32), g)) c.grayTo24(g);
}
void negative(Context& c) {
    colour24(c, [&](View s) { return c.op.invert(s); });
}
void posterize(Context& c) {
    colour24(c, [&](View s) { return c.op.posterize(s); });
}
void solarize(Context& c) {
    colour24(c, [&](View s) { return c.op.solarize(s); });
}
void threshold(Context& c) {
    // The last digit matters: 100 times plain 2.55 lands just under 255 in double precision, while
    // this factor does not.
    const int32_t lo = toInt(c.a.P(1) * 2.5500000000000003);
    const int32_t hi = toInt(c.a.P(2) * 2.5500000000000003);
    layer(c, [&](View s) { return c.op.threshold(s, lo, hi, 15); });
}
void tint(Context& c) {
    // P(1) = 50 is the neutral middle, angle 0; 0 gives -180 and 100 gives 180.
    const int32_t angle = toInt(c.a.P(1) * 0.01 * 360 - 180);
    layer(c, [&](View s) { return c.op.tint(s, angle); });
}

void watercolorTint(Context& c) {
    const float t = static_cast<float>(c.a.P(1) * 0.01);
    const int32_t bits = flagBits(c.a);
    colour24ToDst(c, [&](Const s, View d) { return c.op.watercolorTint(s, d, t, bits); });
}

} // namespace cvx::imageops::effects::rows
