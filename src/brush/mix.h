// Brush mix modes: how a dab's paint colour combines with what is already under it, before
// the pixel's coverage is applied. One table row per mode; a mode outside the table paints
// as mode 32 (plain paint).
#pragma once

#include <cstdint>
#include <span>

namespace cvx::brush {

// Per-dab constants of the mix: the four colour banks, amount M (0..255), rest N = 255 - M
// and the posterise shift (low five bits used).
struct MixContext {
    uint32_t banks[4][3] = {};
    uint32_t amount = 0;
    uint32_t rest = 255;
    uint32_t shift = 0;
};

// One pixel through the mix. In: paint colour c and alpha ac, effective destination colour
// d and alpha da. Out: colour o and alpha a. A mode may replace d for the rest of the pixel
// (mode 340 does).
struct MixPixel {
    uint32_t c[3];
    uint32_t ac;
    uint32_t d[3];
    uint32_t da;
    uint32_t o[3];
    uint32_t a;
};

using MixFn = void (*)(const MixContext&, MixPixel&) noexcept;

// One row per mix mode: its number, its name (for listings) and its mix.
struct MixRow {
    int32_t mode;
    const char* name;
    MixFn fn;
};

// Every mode, in number order.
std::span<const MixRow> mixModes() noexcept;
// The mix of `mode`; mode 32's for numbers outside the table.
MixFn mixFunction(int32_t mode) noexcept;
// True for the numbers the table holds.
bool isMixMode(int32_t mode) noexcept;
// Name of `mode`, or nullptr for numbers outside the table.
const char* mixModeName(int32_t mode) noexcept;
// The mix context from the brush state.
MixContext mixContextFromState() noexcept;

} // namespace cvx::brush
