/*
 * Implements the alpha rules that the mode table points to, which rewrite the effective alpha, its
 * inverse and the colour of one pixel in place. Rules that write A also write IA, so that the two
 * keep adding up to 65535. Several derive the new colour from the incoming alpha, so that step has
 * to run before the alpha is overwritten. The destination colour d is read only by the two texture
 * rules and overlayOutline.
 */
#include "engine/blend_modes.h"

namespace cvx::blend::alpha {
namespace {

constexpr uint32_t kFull = 65535;

// A' = 65535 - A, IA' = A.
void swap(Working& w) noexcept {
    // The old alpha is saved first because both results come from it; whatever IA held before is
    // ignored.
    const uint32_t a = w.a;
    w.a = kFull - a;
    w.ia = a;
}

void setColour(Working& w, uint32_t v) noexcept {
    w.c[0] = w.c[1] = w.c[2] = v;
}

void opaque(Working& w) noexcept {
    w.a = kFull;
    w.ia = 0;
}

// Outline tints: a visible alpha below 12287 swaps with its inverse, higher ones become
// `tint`.
void outlineTint(Working& w, uint32_t tint) noexcept {
    if (w.a == 0) return;
    if (w.a < 12287) {
        swap(w);
    } else {
        w.a = tint;
        w.ia = kFull - tint;
    }
}

// Darkens the colour below the alpha midpoint and lightens it above, twice as steeply.
void shade(Working& w) noexcept {
    // Signed 64-bit, so that a negative result is clamped to 0 instead of wrapping. With A = 16383
    // a channel loses 32768; with A = 40000 it gains 14466.
    const int64_t a = w.a;
    for (uint32_t& c : w.c) {
        const int64_t v = a < 32767 ? static_cast<int64_t>(c) - 2 * (32767 - a)
                                    : static_cast<int64_t>(c) + 2 * a - 65534;
        c = static_cast<uint32_t>(v < 0 ? 0 : (v > kFull ? kFull : v));
    }
}

// Rebuilds the colour from the destination's own colour shifted by the lightness of the
// working colour (1.75 times its distance from mid-grey).
void textureShift(Working& w, const uint32_t* d) noexcept {
    // Taken before the loop overwrites the colour it comes from. With l = 40767 each destination
    // channel gains 7 * 8000 / 4 = 14000, up to the limit of 65535.
    const uint32_t l = lightness(w.c[0], w.c[1], w.c[2]);
    for (int i = 0; i < 3; ++i)
        w.c[i] = lightnessShift175(d[i], l);
}

// Lightens the colour above the pivot and darkens it below by a real factor, then makes
// the alpha hard: 0 below 8191, opaque from there (a zero alpha stays zero).
void smoothLuminance(Working& w, uint32_t pivot, double lightenStep, double darkenStep) noexcept {
    // The colour is worked out from the incoming alpha, even when that is 0; only afterwards is
    // the alpha hardened.
    const uint32_t a = w.a;
    if (a > pivot) {
        const double f = static_cast<double>(a - pivot) * lightenStep;
        for (uint32_t& c : w.c) {
            const double v = static_cast<double>(c) + static_cast<double>(kFull - c) * f;
            c = static_cast<uint32_t>(static_cast<int64_t>(v));
        }
    } else {
        const double f = static_cast<double>(pivot - a) * darkenStep;
        for (uint32_t& c : w.c) {
            const int64_t v =
                static_cast<int64_t>(static_cast<double>(c) - static_cast<double>(c) * f);
            c = static_cast<uint32_t>(v < 0 ? 0 : v); // a factor above 1 must not go negative
        }
    }
    if (a > 0) w.a = a < 8191 ? 0 : kFull;
    w.ia = kFull - w.a;
}

} // namespace

void none(Working&, const uint32_t*) noexcept {}

// There is no test for zero alpha here: a fully transparent pixel becomes opaque white, and a
// fully opaque one becomes transparent.
void filter(Working& w, const uint32_t*) noexcept {
    setColour(w, kFull);
    swap(w);
}

void blackOutline(Working& w, const uint32_t*) noexcept {
    if (w.a > 0 && w.a < 65280) {
        setColour(w, 0);
        opaque(w);
    }
}

void outlineTint1(Working& w, const uint32_t*) noexcept {
    outlineTint(w, 12287);
}

void outlineTint2(Working& w, const uint32_t*) noexcept {
    outlineTint(w, 32767);
}

void invert(Working& w, const uint32_t*) noexcept {
    if (w.a != 0) swap(w);
}

void shader(Working& w, const uint32_t*) noexcept {
    if (w.a == 0) return;
    setColour(w, w.a);
    opaque(w);
}

void shaderColour(Working& w, const uint32_t*) noexcept {
    if (w.a == 0) return;
    shade(w);
    opaque(w);
}

void shaderTexture2(Working& w, const uint32_t* d) noexcept {
    if (w.a == 0) return;
    shade(w);
    opaque(w);
    textureShift(w, d);
}

void highlightTexture2(Working& w, const uint32_t* d) noexcept {
    if (w.a == 0) return;
    if (w.a < 32767) {
        // This equals 3A - 65534, so alpha 30000 becomes 24466 and anything up to 21844 becomes 0.
        const int64_t a = static_cast<int64_t>(w.a) - 2 * (32767 - static_cast<int64_t>(w.a));
        w.a = static_cast<uint32_t>(a < 0 ? 0 : a);
    } else {
        for (uint32_t& c : w.c) {
            // Cannot underflow, as A is at least 32767 here and 2A at least 65534. A must stay
            // unchanged until the loop ends.
            const uint32_t v = c + 2 * w.a - 65534;
            c = v > kFull ? kFull : v;
        }
        w.a = kFull;
    }
    w.ia = kFull - w.a;
    textureShift(w, d);
}

void smooth(Working& w, const uint32_t*) noexcept {
    if (w.a == 0) return;
    if (w.a < 32767) {
        // This equals 5A - 131068, so 30000 becomes 18932 and anything up to 26213 becomes 0.
        const int64_t a = static_cast<int64_t>(w.a) - 4 * (32767 - static_cast<int64_t>(w.a));
        w.a = static_cast<uint32_t>(a < 0 ? 0 : a);
    } else {
        w.a = kFull;
    }
    w.ia = kFull - w.a;
}

void smoothLum(Working& w, const uint32_t*) noexcept {
    smoothLuminance(w, 32767, 1.0 / 32767.0, 1.0 / 32767.0);
}

// The smaller darkening step takes away at most about half of a channel, even at zero alpha.
void smoothLum2(Working& w, const uint32_t*) noexcept {
    smoothLuminance(w, 32767, 1.0 / 32767.0, 1.0 / 65535.0);
}

void smoothLum3(Working& w, const uint32_t*) noexcept {
    smoothLuminance(w, 36862, 1.0 / 28672.0, 1.0 / 30000.0);
}

void overlayOutline(Working& w, const uint32_t* d) noexcept {
    if (w.a == 0) {
        setColour(w, kFull);
        opaque(w);
    } else if (w.a < 65280) {
        for (int i = 0; i < 3; ++i)
            w.c[i] = d[i];
        opaque(w);
    }
}

void highlight(Working& w, const uint32_t*) noexcept {
    if (w.a > 32512) {
        w.a = 0;
        w.ia = kFull;
    }
}

void layerMask(Working& w, const uint32_t*) noexcept {
    w.a = 0;
    w.ia = kFull;
}

void luminance(Working& w, const uint32_t*) noexcept {
    const uint32_t l = lightness(w.c[0], w.c[1], w.c[2]);
    setColour(w, kFull);
    w.a = l;
    w.ia = kFull - l;
}

void luminanceInvert(Working& w, const uint32_t*) noexcept {
    // The incoming alpha plays no part. Colour (30000, 60000, 0) has lightness 30000 and gives
    // black with alpha 35535.
    const uint32_t l = lightness(w.c[0], w.c[1], w.c[2]);
    setColour(w, 0);
    w.a = kFull - l;
    w.ia = l;
}

} // namespace cvx::blend::alpha
