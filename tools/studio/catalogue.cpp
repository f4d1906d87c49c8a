#include "catalogue.h"

#include <algorithm>
#include <charconv>

namespace studio {

const std::vector<std::string_view>& blendModes() {
    static const std::vector<std::string_view> rows = {
        "Normal",
        "Multiply",
        "Screen",
        "Darken",
        "Lighten",
        "Difference",
        "Negation",
        "Exclusion",
        "Overlay",
        "Hard Light",
        "Soft Light",
        "Dodge",
        "Burn",
        "Reflect",
        "Glow",
        "Add",
        "Subtract",
        "Texturize",
        "Texturize2",
        "Texturize3",
        "Alpha Filter",
        "Alpha Black Outline",
        "Alpha Outline Tint 1",
        "Alpha Outline Tint 2",
        "Alpha Invert",
        "Alpha Shader",
        "Alpha Shader Color",
        "Alpha Shader Texture2",
        "Alpha Highlight Texture2",
        "Alpha Smooth",
        "Alpha Smooth Lum",
        "Alpha Smooth Lum2",
        "Alpha Smooth Lum3",
        "Alpha Overlay Outline",
        "Alpha Highlight",
        "Layer Mask",
        "Luminance Alpha",
        "Luminance Alpha Invert",
    };
    return rows;
}

bool isBlendMode(std::string_view name) {
    const auto& rows = blendModes();
    return std::find(rows.begin(), rows.end(), name) != rows.end();
}

const std::vector<MixMode>& mixModes() {
    static const std::vector<MixMode> rows = {
        {32, "Normal"},
        {33, "Multiply"},
        {34, "Screen"},
        {35, "Darken"},
        {36, "Lighten"},
        {37, "Difference"},
        {38, "Negation"},
        {39, "Exclusion"},
        {40, "Overlay"},
        {41, "Hard Light"},
        {42, "Soft Light"},
        {43, "Dodge"},
        {44, "Burn"},
        {45, "Reflect"},
        {46, "Glow"},
        {47, "Add"},
        {48, "Subtract"},
        {249, "Two banks by lightness"},
        {250, "Three banks by lightness"},
        {251, "Four banks by lightness"},
        {252, "Three-bank gradient"},
        {253, "Dark to bank 0"},
        {254, "Light to bank 0"},
        {255, "Dark and light to banks"},
        {256, "Paint only light"},
        {257, "Paint only dark"},
        {258, "Paint only middle"},
        {259, "Dark to bank 0 only"},
        {260, "Light to bank 0 only"},
        {261, "Four levels per channel"},
        {262, "Three levels per channel"},
        {295, "Bit posterise"},
        {340, "Grey with lightness alpha"},
    };
    return rows;
}

bool isMixMode(int32_t number) {
    const auto& rows = mixModes();
    return std::any_of(rows.begin(), rows.end(),
                       [number](const MixMode& m) { return m.number == number; });
}

const std::vector<GritPreset>& gritPresets() {
    static const std::vector<GritPreset> rows = {
        {"None", 0, 0},      {"Sparse", 80, 128},  {"Speckle", 150, 100},
        {"Grain", 200, 170}, {"Coarse", 255, 200}, {"Dense", 255, 245},
    };
    return rows;
}

const std::vector<std::string_view>& resizeMethods() {
    static const std::vector<std::string_view> rows = {
        "Lanczos3", "Bicubic",  "Bilinear", "Area Average", "Nearest Neighbor", "Box",
        "Triangle", "Hamming",  "Gaussian", "Bell",         "B-Spline",         "Cubic 1",
        "Cubic 2",  "Mitchell", "Sinc",     "Hermite",      "Hanning",          "Catrom",
    };
    return rows;
}

const std::vector<MenuEntry>& imageMenu() {
    static const std::vector<MenuEntry> rows = {
        {"resize",
         "Resize",
         {{"width", "int", 1, 10000, ""},
          {"height", "int", 1, 10000, ""},
          {"method", "choice", 0, 0, "resize"}}},
        {"rotate-left", "Rotate left", {}},
        {"rotate-right", "Rotate right", {}},
        {"flip-horizontal", "Flip horizontal", {}},
        {"flip-vertical", "Flip vertical", {}},
    };
    return rows;
}

const std::vector<Zoom>& zoomLevels() {
    static const std::vector<Zoom> rows = {
        {1, 8}, {1, 6}, {1, 4}, {1, 3}, {1, 2},  {1, 1},  {2, 1},
        {3, 1}, {4, 1}, {6, 1}, {8, 1}, {12, 1}, {16, 1},
    };
    return rows;
}

static bool parseInt(std::string_view text, int32_t& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool parseZoom(std::string_view text, Zoom& out) {
    Zoom z;
    if (text.starts_with("1/")) {
        if (!parseInt(text.substr(2), z.reduce)) return false;
    } else if (!parseInt(text, z.enlarge)) {
        return false;
    }
    for (const Zoom& level : zoomLevels()) {
        if (level.enlarge == z.enlarge && level.reduce == z.reduce) {
            out = z;
            return true;
        }
    }
    return false;
}

} // namespace studio
