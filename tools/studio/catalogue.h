// What the page offers. The blend modes (set on the engine by name), the brush mix modes (set by
// number) and the resize methods are the engine's own catalogues, read through
// CVX_GetCatalogueEntry; grit presets, zoom levels and the image menu are the studio's own
// tables, one row each.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace studio {

// The longest picture side the studio makes, opens, resizes to or shows.
inline constexpr int32_t kMaxSide = 10000;

// The engine's catalogues are read on first use and kept; the Studio constructor reads them on
// the engine thread, so that later readers only see constant data. The names point into the
// engine's tables, which live as long as the library.

// The layer blend modes, in engine order (the index is the engine's mode number).
const std::vector<std::string_view>& blendModes();
bool isBlendMode(std::string_view name);

struct MixMode {
    int32_t number;
    std::string_view name;
};
// The brush mix modes, in engine order.
const std::vector<MixMode>& mixModes();
bool isMixMode(int32_t number);

// Grit presets 0-5: 0 paints without grit; the others fill grit cells and pixels at rising
// levels (the density setting then decides which grains paint).
struct GritPreset {
    std::string_view name;
    int32_t cellLevel;
    int32_t pixelLevel;
};
const std::vector<GritPreset>& gritPresets();

// The methods the engine's resize takes, in engine order.
const std::vector<std::string_view>& resizeMethods();
// The method the resize form starts with.
inline constexpr std::string_view kDefaultResizeMethod = "Lanczos3";

// Image menu rows, one per entry. A row with parameters is shown as a small form; the server
// reads every parameter of the row from the request, checked against the row, before the
// entry runs.
struct MenuParam {
    std::string_view name;
    std::string_view kind; // "int" or "choice"
    int32_t min = 0, max = 0;
    // For a choice: the names it takes and the one the form starts with.
    const std::vector<std::string_view>& (*choices)() = nullptr;
    std::string_view defaultChoice;
};
// The values of an entry's form, by parameter name.
struct MenuArgs {
    std::map<std::string, int32_t, std::less<>> numbers;
    std::map<std::string, std::string, std::less<>> choices;
};
struct MenuEntry {
    std::string_view id;
    std::string_view label;
    std::vector<MenuParam> params;
    // Applies the entry to the engine's picture. `width` and `height` come in as the picture's
    // size and leave as its size afterwards. Failures are left in the engine's error text.
    void (*run)(const MenuArgs& args, int32_t& width, int32_t& height);
};
const std::vector<MenuEntry>& imageMenu();
// Whether `value` is one of the names a choice parameter takes.
bool isMenuChoice(const MenuParam& param, std::string_view value);
// The row with this id, or null.
const MenuEntry* findMenuEntry(std::string_view id);

// Zoom levels as (enlarge, reduce): (4, 1) is 400 %, (1, 4) is 25 %.
struct Zoom {
    int32_t enlarge = 1;
    int32_t reduce = 1;
};
const std::vector<Zoom>& zoomLevels();
// Parses "4" or "1/4"; false for anything not in the zoom table.
bool parseZoom(std::string_view text, Zoom& out);

} // namespace studio
