// Filter and noise rows.
#include <algorithm>

#include "imageops/effects/rows.h"
#include "platform/script/filter_effects.h"

namespace cvx::imageops::effects::rows {

namespace sc = platform::script;

// Each function here scales the call's parameters, read through P(k), into the units of one
// operation and passes that operation to a wrapper as a lambda. The wrapper decides which views it
// gets: layer supplies a single view to work on in place, while layerToDst and direct supply a
// constant source and a separate destination. edge2 instead allocates its own buffers and chains
// two operations, and edge, maximum and minimum send index and value pairs to a script effect.
void despeckle(Context& c) {
    layer(c, [&](View s) { return c.op.despeckle(s, 7); });
}
void dustAndScratches(Context& c) {
    // The floor of 2 makes P(1) values of 0 and 1 act like 2.
    const int32_t r = std::max(toInt(c.a.P(1)), 2);
    // The scale is inverted: P(2) = 0 gives 255 and P(2) = 50 gives 127.05 before toInt, so a
    // larger parameter means a lower threshold.
    const int32_t threshold = toInt(255 - c.a.P(2) * 2.559);
    const double amount = c.a.P(3) * 0.01;
    layerToDst(
        c, [&](Const s, View d) { return c.op.dustAndScratches(s, d, r, threshold, amount, 7); });
}

namespace {
int32_t noiseVariance(const EffectArgs& a) noexcept {
    // P(1) = 50 gives 10000.
    return toInt(a.P(1) * 200);
}
} // namespace

void gaussianNoise(Context& c) {
    const double v = noiseVariance(c.a);
    layer(c, [&](View s) { return c.op.gaussianNoise(s, v, c.a.f1); });
}
void negativeExpNoise(Context& c) {
    const double v = noiseVariance(c.a);
    layer(c, [&](View s) { return c.op.negativeExpNoise(s, v, c.a.f1); });
}
void rayleighNoise(Context& c) {
    const double v = noiseVariance(c.a);
    layer(c, [&](View s) { return c.op.rayleighNoise(s, v, c.a.f1); });
}
void uniformNoise(Context& c) {
    const double v = noiseVariance(c.a);
    layer(c, [&](View s) { return c.op.uniformNoise(s, v, c.a.f1); });
}
void colourNoise(Context& c) {
    const int32_t percent = toInt(c.a.P(1));
    colour24(c, [&](View s) { return c.op.colouredNoise(s, c.a.colour, percent, c.a.n1); });
}
void hugoNoise(Context& c) {
    const float h1 = static_cast<float>(c.a.P(1) * 0.04 + 2);
    const float h2 = static_cast<float>(10 - c.a.P(2) * 0.1);
    const float h3 = static_cast<float>(1 - c.a.P(3) * 0.01);
    grayGenerated(c, [&](View g) { return c.op.hugoNoise(g, toInt(h1), h2, h3); });
}
void perlinNoise(Context& c) {
    const float p = static_cast<float>(1 - c.a.P(1) * 0.01);
    grayGenerated(c, [&](View g) { return c.op.perlinNoise(g, p); });
}
void edge2(Context& c) {
    const View g = c.plane(), e = c.plane();
    const View s24 = c.allocSrc24();
    const View d24 = c.allocDst24();
    // All four buffers must exist before any work starts, so a failed allocation leaves the layer
    // as it was.
    if (!g.pixels || !e.pixels || !s24.pixels || !d24.pixels) return;
    const float e1 = static_cast<float>(c.a.P(1) * 1.8 * 0.01 + 0.6);
    const float e2 = static_cast<float>(c.a.P(2) * 0.3 * 0.01 + 0.2);
    const float e3 = static_cast<float>(c.a.P(3) * 0.3 * 0.01 * 0.6);
    // canny reads the plane that grey fills, so the order matters, and e is written back only when
    // both succeed.
    if (!c.op.grey(Const(s24), g)) return;
    if (c.op.canny(Const(g), e, e1, e2, e3)) c.grayTo24(e);
}

// P(1) = 50 gives r = 10.
#define CVX_WINDOW_ROW(row, member)                                                                \
    void row(Context& c) {                                                                         \
        const int32_t r = toInt(c.a.P(1) * 0.2);                                                   \
        direct(c, [&](Const s, View d) { return c.op.member(s, d, r, 15); });                      \
    }
// maximum2 and minimum2 carry a suffix because maximum and minimum name the script rows below.
CVX_WINDOW_ROW(arithmeticMean, arithmeticMean)
CVX_WINDOW_ROW(geometricMean, geometricMean)
CVX_WINDOW_ROW(harmonicMean, harmonicMean)
CVX_WINDOW_ROW(maximum2, maximum)
CVX_WINDOW_ROW(minimum2, minimum)
CVX_WINDOW_ROW(midpoint, midpoint)
CVX_WINDOW_ROW(median, median)
#undef CVX_WINDOW_ROW

void deinterlace(Context& c) {
    const int32_t mode = c.a.f1 != 0 ? 1 : 5;
    layer(c, [&](View s) { return c.op.deinterlace(s, mode); });
}
void edge(Context& c) {
    script(c, sc::kEdgeEffect,
           {{3, toInt(c.a.P(1) * 2.55)}, {4, toInt(c.a.P(2))}, {5, toInt(c.a.P(3))}});
}
void maximum(Context& c) {
    // The added 1 keeps the value at 1 when P(1) is 0.
    script(c, sc::kMaximumEffect, {{3, toInt(c.a.P(1) * 0.25 + 1)}});
}
void minimum(Context& c) {
    script(c, sc::kMinimumEffect, {{3, toInt(c.a.P(1) * 0.25 + 1)}});
}

} // namespace cvx::imageops::effects::rows
