// Per-pixel compositing kernels shared by the block routine and display rendering. The
// mode is a template argument so that each mode's loop is compiled on its own.
#pragma once

#include <cstdint>

#include "engine/blend_modes.h"

namespace cvx::kernels {

constexpr uint32_t kFull = 65535;

// Source alpha scaled by a mask pixel's lightness (the mean of its colour).
inline uint32_t maskedAlpha(uint32_t a, const uint16_t* m) noexcept {
    return (blend::lightness(m[0], m[1], m[2]) * a) >> 16;
}

// (((ia * b) >> 8) + ((a * c) >> 8)) >> 8: the final mix of base and working colour.
inline uint32_t mix(uint32_t ia, uint32_t b, uint32_t a, uint32_t c) noexcept {
    return (((ia * b) >> 8) + ((a * c) >> 8)) >> 8;
}

// Starts the working state of one source pixel: effective alpha and colour.
inline blend::Working start(const uint16_t* s, const uint16_t* m, uint32_t k) noexcept {
    uint32_t a = s[3];
    if (m) a = maskedAlpha(a, m);
    blend::Working w;
    w.a = (a * k) >> 8;
    w.ia = kFull - w.a;
    w.c[0] = s[0];
    w.c[1] = s[1];
    w.c[2] = s[2];
    return w;
}

// One pixel over a destination pixel d (RGBA64), mode M.
template <int32_t M>
inline void overPixel(const uint16_t* s, uint16_t* d, const uint16_t* m, uint32_t k,
                      bool keepAlpha) noexcept {
    constexpr blend::ModeRow row = blend::kModes[M];
    blend::Working w = start(s, m, k);
    const uint32_t dc[3] = {d[0], d[1], d[2]};
    const uint32_t da = d[3];
    if constexpr (row.stage == blend::Stage::Alpha) row.alphaRule(w, dc);

    const uint32_t t = ((kFull - da) * w.a) >> 16;
    uint32_t b[3];
    if (da == 0) {
        b[0] = w.c[0], b[1] = w.c[1], b[2] = w.c[2];
    } else if (da == kFull) {
        b[0] = dc[0], b[1] = dc[1], b[2] = dc[2];
    } else {
        const uint32_t c = t < kFull ? t : kFull;
        for (int i = 0; i < 3; ++i)
            b[i] = mix(kFull - c, dc[i], c, w.c[i]);
    }
    const uint32_t n = da + t < kFull ? da + t : kFull;

    if constexpr (row.stage == blend::Stage::Colour) {
        const uint32_t l = blend::lightness(w.c[0], w.c[1], w.c[2]);
        for (int i = 0; i < 3; ++i)
            w.c[i] = row.colour(w.c[i], b[i], l);
    }
    for (int i = 0; i < 3; ++i)
        d[i] = static_cast<uint16_t>(mix(w.ia, b[i], w.a, w.c[i]));
    if (!keepAlpha) d[3] = static_cast<uint16_t>(n);
}

// One layer pixel over an opaque running colour r, mode M.
template <int32_t M>
inline void overOpaque(const uint16_t* s, const uint16_t* m, uint32_t k, bool opaqueTexturize3,
                       uint32_t* r) noexcept {
    constexpr blend::ModeRow row = blend::kModes[M];
    blend::Working w = start(s, m, k);
    if constexpr (row.stage == blend::Stage::Alpha) row.alphaRule(w, r);
    if constexpr (M == blend::kTexturize3) {
        if (opaqueTexturize3) {
            w.a = kFull;
            w.ia = 0;
        } else {
            w.c[0] = r[0], w.c[1] = r[1], w.c[2] = r[2];
        }
    } else if constexpr (row.stage == blend::Stage::Colour) {
        const uint32_t l = blend::lightness(w.c[0], w.c[1], w.c[2]);
        for (int i = 0; i < 3; ++i)
            w.c[i] = row.colour(w.c[i], r[i], l);
    }
    for (int i = 0; i < 3; ++i)
        r[i] = mix(w.ia, r[i], w.a, w.c[i]);
}

} // namespace cvx::kernels
