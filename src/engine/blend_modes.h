// The layer blend modes as data, one row per mode in mode order: its name, its stage and,
// for colour modes, the per-channel colour formula; for alpha modes, the rule that changes
// the effective alpha and the working colour. The mode count and the numbers the engine
// acts on are read from the table. Published header of engine/: layer compositing, display
// rendering, the effects and the brush mix modes all use these formulas.
//
// Arithmetic: channels are unsigned 32-bit values, shifts are logical shifts of 32-bit
// values, divisions round down. Colour formulas expect channels of at most 65535.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

#include "base/catalogue.h"

namespace cvx::blend {

enum class Stage : uint8_t { None, Colour, Alpha };

// Lightness of a colour: the mean of its three channels.
constexpr uint32_t lightness(uint32_t r, uint32_t g, uint32_t b) noexcept {
    return (r + g + b) / 3;
}

// Shifts a base channel by the source lightness l: by (l - 32767) for `Texturize`, by 1.75
// times that for `Texturize2` and the alpha texture modes, clamped to 0..65535.
constexpr uint32_t lightnessShift(uint32_t b, uint32_t l) noexcept {
    if (l < 32767) {
        const uint32_t w = 32767 - l;
        return b > w ? b - w : 0;
    }
    const uint32_t w = l - 32767;
    return b + w > 65535 ? 65535 : b + w;
}
constexpr uint32_t lightnessShift175(uint32_t b, uint32_t l) noexcept {
    if (l < 32767) {
        const uint32_t v = (7 * (32767 - l)) / 4;
        return b > v ? b - v : 0;
    }
    const uint32_t v = (7 * (l - 32767)) / 4;
    return b + v > 65535 ? 65535 : b + v;
}

// Colour formulas: new working channel from working channel c, base channel b and the
// lightness l of the working colour (read by the texturize modes only).
namespace formula {
constexpr uint32_t keep(uint32_t c, uint32_t, uint32_t) noexcept {
    return c;
}
constexpr uint32_t multiply(uint32_t c, uint32_t b, uint32_t) noexcept {
    return (c * b) >> 16;
}
constexpr uint32_t screen(uint32_t c, uint32_t b, uint32_t) noexcept {
    return 65535 - (((65535 - c) * (65535 - b)) >> 16);
}
constexpr uint32_t darken(uint32_t c, uint32_t b, uint32_t) noexcept {
    return c < b ? c : b;
}
constexpr uint32_t lighten(uint32_t c, uint32_t b, uint32_t) noexcept {
    return c > b ? c : b;
}
constexpr uint32_t difference(uint32_t c, uint32_t b, uint32_t) noexcept {
    return b > c ? b - c : c - b;
}
constexpr uint32_t negation(uint32_t c, uint32_t b, uint32_t) noexcept {
    const int64_t d = 65535 - static_cast<int64_t>(c) - static_cast<int64_t>(b);
    return static_cast<uint32_t>(65535 - (d < 0 ? -d : d));
}
constexpr uint32_t exclusion(uint32_t c, uint32_t b, uint32_t) noexcept {
    return c + b - ((c * b) >> 15);
}
constexpr uint32_t overlay(uint32_t c, uint32_t b, uint32_t) noexcept {
    return b < 32767 ? (c * b) >> 15 : 65535 - (((65535 - c) * (65535 - b)) >> 15);
}
constexpr uint32_t hardLight(uint32_t c, uint32_t b, uint32_t) noexcept {
    return c < 32767 ? (c * b) >> 15 : 65535 - (((65535 - c) * (65535 - b)) >> 15);
}
// Interpolates between multiply (P) and screen (Q) by the base: P + ((Q - P) * B) >> 16.
constexpr uint32_t softLight(uint32_t c, uint32_t b, uint32_t) noexcept {
    const uint32_t p = (c * b) >> 16;
    const uint32_t q = 65535 - (((65535 - c) * (65535 - b)) >> 16);
    return p + (((q - p) * b) >> 16);
}
constexpr uint32_t dodge(uint32_t c, uint32_t b, uint32_t) noexcept {
    if (c >= 65535) return 65535;
    const uint64_t v = (static_cast<uint64_t>(b) << 16) / (65535 - c);
    return v > 65535 ? 65535 : static_cast<uint32_t>(v);
}
constexpr uint32_t burn(uint32_t c, uint32_t b, uint32_t) noexcept {
    if (c == 0) return 0;
    const int64_t v = 65535 - (static_cast<int64_t>(65535 - static_cast<int64_t>(b)) << 16) /
                                  static_cast<int64_t>(c);
    return v < 0 ? 0 : static_cast<uint32_t>(v);
}
constexpr uint32_t reflect(uint32_t c, uint32_t b, uint32_t) noexcept {
    if (c >= 65535) return 65535;
    const uint64_t v = (static_cast<uint64_t>(b) * b) / (65535 - c);
    return v > 65535 ? 65535 : static_cast<uint32_t>(v);
}
constexpr uint32_t glow(uint32_t c, uint32_t b, uint32_t) noexcept {
    if (b >= 65535) return 65535;
    const uint64_t v = (static_cast<uint64_t>(c) * c) / (65535 - b);
    return v > 65535 ? 65535 : static_cast<uint32_t>(v);
}
constexpr uint32_t add(uint32_t c, uint32_t b, uint32_t) noexcept {
    return c + b > 65535 ? 65535 : c + b;
}
constexpr uint32_t subtract(uint32_t c, uint32_t b, uint32_t) noexcept {
    return c + b > 65535 ? c + b - 65535 : 0;
}
constexpr uint32_t texturize(uint32_t, uint32_t b, uint32_t l) noexcept {
    return lightnessShift(b, l);
}
constexpr uint32_t texturize2(uint32_t, uint32_t b, uint32_t l) noexcept {
    return lightnessShift175(b, l);
}
constexpr uint32_t texturize3(uint32_t, uint32_t b, uint32_t) noexcept {
    return b;
}
} // namespace formula

using ColourFormula = uint32_t (*)(uint32_t c, uint32_t b, uint32_t l) noexcept;

// Effective alpha A, its inverse IA and the working colour while one pixel is composited.
struct Working {
    uint32_t a;
    uint32_t ia;
    uint32_t c[3];
};

// Alpha rule of an alpha mode: changes A, IA and the working colour; d is the destination's
// own colour (the running display colour when rendering).
using AlphaRule = void (*)(Working& w, const uint32_t d[3]) noexcept;

namespace alpha {
void none(Working&, const uint32_t*) noexcept;
void filter(Working&, const uint32_t*) noexcept;
void blackOutline(Working&, const uint32_t*) noexcept;
void outlineTint1(Working&, const uint32_t*) noexcept;
void outlineTint2(Working&, const uint32_t*) noexcept;
void invert(Working&, const uint32_t*) noexcept;
void shader(Working&, const uint32_t*) noexcept;
void shaderColour(Working&, const uint32_t*) noexcept;
void shaderTexture2(Working&, const uint32_t*) noexcept;
void highlightTexture2(Working&, const uint32_t*) noexcept;
void smooth(Working&, const uint32_t*) noexcept;
void smoothLum(Working&, const uint32_t*) noexcept;
void smoothLum2(Working&, const uint32_t*) noexcept;
void smoothLum3(Working&, const uint32_t*) noexcept;
void overlayOutline(Working&, const uint32_t*) noexcept;
void highlight(Working&, const uint32_t*) noexcept;
void layerMask(Working&, const uint32_t*) noexcept;
void luminance(Working&, const uint32_t*) noexcept;
void luminanceInvert(Working&, const uint32_t*) noexcept;
} // namespace alpha

// One row per blend mode, in mode order; the name is matched exactly (case and spaces count).
struct ModeRow {
    const char* name;
    Stage stage;
    ColourFormula colour; // formula::keep outside the colour modes
    AlphaRule alphaRule;  // alpha::none outside the alpha modes
};

inline constexpr ModeRow kModes[] = {
    {"Normal", Stage::None, formula::keep, alpha::none},                                 // 0
    {"Multiply", Stage::Colour, formula::multiply, alpha::none},                         // 1
    {"Screen", Stage::Colour, formula::screen, alpha::none},                             // 2
    {"Darken", Stage::Colour, formula::darken, alpha::none},                             // 3
    {"Lighten", Stage::Colour, formula::lighten, alpha::none},                           // 4
    {"Difference", Stage::Colour, formula::difference, alpha::none},                     // 5
    {"Negation", Stage::Colour, formula::negation, alpha::none},                         // 6
    {"Exclusion", Stage::Colour, formula::exclusion, alpha::none},                       // 7
    {"Overlay", Stage::Colour, formula::overlay, alpha::none},                           // 8
    {"Hard Light", Stage::Colour, formula::hardLight, alpha::none},                      // 9
    {"Soft Light", Stage::Colour, formula::softLight, alpha::none},                      // 10
    {"Dodge", Stage::Colour, formula::dodge, alpha::none},                               // 11
    {"Burn", Stage::Colour, formula::burn, alpha::none},                                 // 12
    {"Reflect", Stage::Colour, formula::reflect, alpha::none},                           // 13
    {"Glow", Stage::Colour, formula::glow, alpha::none},                                 // 14
    {"Add", Stage::Colour, formula::add, alpha::none},                                   // 15
    {"Subtract", Stage::Colour, formula::subtract, alpha::none},                         // 16
    {"Texturize", Stage::Colour, formula::texturize, alpha::none},                       // 17
    {"Texturize2", Stage::Colour, formula::texturize2, alpha::none},                     // 18
    {"Texturize3", Stage::Colour, formula::texturize3, alpha::none},                     // 19
    {"Alpha Filter", Stage::Alpha, formula::keep, alpha::filter},                        // 20
    {"Alpha Black Outline", Stage::Alpha, formula::keep, alpha::blackOutline},           // 21
    {"Alpha Outline Tint 1", Stage::Alpha, formula::keep, alpha::outlineTint1},          // 22
    {"Alpha Outline Tint 2", Stage::Alpha, formula::keep, alpha::outlineTint2},          // 23
    {"Alpha Invert", Stage::Alpha, formula::keep, alpha::invert},                        // 24
    {"Alpha Shader", Stage::Alpha, formula::keep, alpha::shader},                        // 25
    {"Alpha Shader Color", Stage::Alpha, formula::keep, alpha::shaderColour},            // 26
    {"Alpha Shader Texture2", Stage::Alpha, formula::keep, alpha::shaderTexture2},       // 27
    {"Alpha Highlight Texture2", Stage::Alpha, formula::keep, alpha::highlightTexture2}, // 28
    {"Alpha Smooth", Stage::Alpha, formula::keep, alpha::smooth},                        // 29
    {"Alpha Smooth Lum", Stage::Alpha, formula::keep, alpha::smoothLum},                 // 30
    {"Alpha Smooth Lum2", Stage::Alpha, formula::keep, alpha::smoothLum2},               // 31
    {"Alpha Smooth Lum3", Stage::Alpha, formula::keep, alpha::smoothLum3},               // 32
    {"Alpha Overlay Outline", Stage::Alpha, formula::keep, alpha::overlayOutline},       // 33
    {"Alpha Highlight", Stage::Alpha, formula::keep, alpha::highlight},                  // 34
    {"Layer Mask", Stage::Alpha, formula::keep, alpha::layerMask},                       // 35
    {"Luminance Alpha", Stage::Alpha, formula::keep, alpha::luminance},                  // 36
    {"Luminance Alpha Invert", Stage::Alpha, formula::keep, alpha::luminanceInvert},     // 37
};

inline constexpr int32_t kModeCount = static_cast<int32_t>(std::size(kModes));
static_assert(catalogue::namesAreSound(kModes), "every blend mode needs its own non-empty name");

// Number of the mode named exactly `name`, or -1.
constexpr int32_t modeNumber(std::string_view name) noexcept {
    for (int32_t i = 0; i < kModeCount; ++i)
        if (name == kModes[i].name) return i;
    return -1;
}

// Numbers the engine acts on by themselves, looked up once from the table.
inline constexpr int32_t kTexturize3 = modeNumber("Texturize3");
inline constexpr int32_t kLayerMask = modeNumber("Layer Mask");
static_assert(kTexturize3 >= 0 && kLayerMask >= 0);

// Numbers outside the table composite as Normal (0).
constexpr int32_t normalisedMode(int32_t mode) noexcept {
    return (mode >= 0 && mode < kModeCount) ? mode : 0;
}

// Layer opacity 0..256; larger values count as full (256).
constexpr uint32_t clampedOpacity(uint32_t opacity) noexcept {
    return opacity > 256 ? 256 : opacity;
}

// Row of a mode number.
constexpr const ModeRow& modeRow(int32_t mode) noexcept {
    return kModes[normalisedMode(mode)];
}

// New working channel for colour mode `mode` from working channel c, base channel b
// and the working colour's lightness l; any other mode returns c.
constexpr uint32_t colourChannel(int32_t mode, uint32_t c, uint32_t b, uint32_t l) noexcept {
    return modeRow(mode).colour(c, b, l);
}

// Applies colour mode `mode` to a whole working colour against base colour b; the
// lightness is taken once from the colour before any channel changes.
constexpr void applyColourMode(int32_t mode, uint32_t c[3], const uint32_t b[3]) noexcept {
    const ColourFormula f = modeRow(mode).colour;
    const uint32_t l = lightness(c[0], c[1], c[2]);
    for (int i = 0; i < 3; ++i)
        c[i] = f(c[i], b[i], l);
}

} // namespace cvx::blend

namespace cvx {

// Number of the blend mode called `name` (NULL counts as ""); 0 ("Normal") when no name matches.
constexpr int32_t blendModeNumber(const char* name) noexcept {
    const int32_t n = blend::modeNumber(name ? name : "");
    return n < 0 ? 0 : n;
}
// Name of blend mode `mode`, or nullptr outside the table.
constexpr const char* blendModeName(int32_t mode) noexcept {
    return mode >= 0 && mode < blend::kModeCount ? blend::kModes[mode].name : nullptr;
}

} // namespace cvx
