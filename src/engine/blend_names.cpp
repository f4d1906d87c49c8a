/*
 * Converts between blend mode names and numbers through one constant array in which the position
 * of a name is its mode number. Both lookups only read that array, so they need no setup and can
 * be called in any order.
 */
#include "engine/blend_names.h"

#include <cstring>

#include "engine/blend_modes.h"

namespace cvx {
namespace {
// The order has to match kModes in blend_modes.h. The length comes from kModeCount, so a surplus
// name fails to compile, while a missing one would leave a null entry, which strcmp must not be
// given.
constexpr const char* kNames[blend::kModeCount] = {
    "Normal",                   // 0
    "Multiply",                 // 1
    "Screen",                   // 2
    "Darken",                   // 3
    "Lighten",                  // 4
    "Difference",               // 5
    "Negation",                 // 6
    "Exclusion",                // 7
    "Overlay",                  // 8
    "Hard Light",               // 9
    "Soft Light",               // 10
    "Dodge",                    // 11
    "Burn",                     // 12
    "Reflect",                  // 13
    "Glow",                     // 14
    "Add",                      // 15
    "Subtract",                 // 16
    "Texturize",                // 17
    "Texturize2",               // 18
    "Texturize3",               // 19
    "Alpha Filter",             // 20
    "Alpha Black Outline",      // 21
    "Alpha Outline Tint 1",     // 22
    "Alpha Outline Tint 2",     // 23
    "Alpha Invert",             // 24
    "Alpha Shader",             // 25
    "Alpha Shader Color",       // 26
    "Alpha Shader Texture2",    // 27
    "Alpha Highlight Texture2", // 28
    "Alpha Smooth",             // 29
    "Alpha Smooth Lum",         // 30
    "Alpha Smooth Lum2",        // 31
    "Alpha Smooth Lum3",        // 32
    "Alpha Overlay Outline",    // 33
    "Alpha Highlight",          // 34
    "Layer Mask",               // 35
    "Luminance Alpha",          // 36
    "Luminance Alpha Invert",   // 37
};
} // namespace

// "multiply" gives 0 like any unknown name, whereas "Multiply" gives 1, so a result of 0 does not
// prove that the name was "Normal".
int32_t blendModeNumber(const char* name) noexcept {
    if (!name) name = "";
    for (int32_t i = 0; i < blend::kModeCount; ++i)
        if (std::strcmp(kNames[i], name) == 0) return i;
    return 0;
}

const char* blendModeName(int32_t mode) noexcept {
    return mode >= 0 && mode < blend::kModeCount ? kNames[mode] : nullptr;
}

} // namespace cvx
