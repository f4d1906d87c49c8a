/*
 * Supplies the lists the studio offers, the lookups that check a value against them, and the
 * actions behind the image menu. Engine lists are copied by readCatalogue into function-local
 * statics on first call, while grit presets, zoom levels and menu rows are literal tables. The
 * returned references and row pointers stay valid until the program ends. Menu actions change the
 * picture held by the engine and keep the caller's width and height in step.
 */
#include "catalogue.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include <corvex/corvex.h>

namespace studio {

namespace {

struct Row {
    int32_t number;
    std::string_view name;
};

// Indices are tried from 0 until the engine returns null. The names are views of the engine's own
// strings, not copies.
std::vector<Row> readCatalogue(int32_t catalogue) {
    std::vector<Row> rows;
    int32_t number = 0;
    for (int32_t i = 0; const char* name = CVX_GetCatalogueEntry(catalogue, i, &number); ++i)
        rows.push_back({number, name});
    return rows;
}

// Order is kept, so position i here is the engine's entry i.
std::vector<std::string_view> namesOf(int32_t catalogue) {
    std::vector<std::string_view> names;
    for (const Row& r : readCatalogue(catalogue))
        names.push_back(r.name);
    return names;
}

bool contains(const std::vector<std::string_view>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

const std::vector<std::string_view>& blendModes() {
    static const std::vector<std::string_view> rows = namesOf(CVX_CATALOGUE_BLEND);
    return rows;
}

bool isBlendMode(std::string_view name) {
    return contains(blendModes(), name);
}

const std::vector<MixMode>& mixModes() {
    static const std::vector<MixMode> rows = [] {
        std::vector<MixMode> out;
        for (const Row& r : readCatalogue(CVX_CATALOGUE_MIX))
            out.push_back({r.number, r.name});
        return out;
    }();
    return rows;
}

// Looks for the number among the rows instead of checking a range, so gaps in the numbering are
// refused.
bool isMixMode(int32_t number) {
    const auto& rows = mixModes();
    return std::any_of(rows.begin(), rows.end(),
                       [number](const MixMode& m) { return m.number == number; });
}

const std::vector<std::string_view>& resizeMethods() {
    static const std::vector<std::string_view> rows = namesOf(CVX_CATALOGUE_RESIZE);
    return rows;
}

const std::vector<GritPreset>& gritPresets() {
    // A row's position is its preset number (Speckle is 2), so inserting a row in the middle
    // renumbers those after it.
    static const std::vector<GritPreset> rows = {
        {"None", 0, 0},      {"Sparse", 80, 128},  {"Speckle", 150, 100},
        {"Grain", 200, 170}, {"Coarse", 255, 200}, {"Dense", 255, 245},
    };
    return rows;
}

namespace {

void resize(const MenuArgs& args, int32_t& width, int32_t& height) {
    // All three values must be present: the find results are used without a check for a missing
    // key.
    width = args.numbers.find("width")->second;
    height = args.numbers.find("height")->second;
    CVX_IPLResize(width, height, args.choices.find("method")->second.c_str());
}

void rotateLeft(const MenuArgs&, int32_t& width, int32_t& height) {
    CVX_IPLRotateLeft();
    // A quarter turn exchanges the sides: 640x480 becomes 480x640.
    std::swap(width, height);
}

void rotateRight(const MenuArgs&, int32_t& width, int32_t& height) {
    CVX_IPLRotateRight();
    std::swap(width, height);
}

void flipHorizontal(const MenuArgs&, int32_t&, int32_t&) {
    CVX_IPLFlipHorizontal();
}

void flipVertical(const MenuArgs&, int32_t&, int32_t&) {
    CVX_IPLFlipVertical();
}

} // namespace

const std::vector<MenuEntry>& imageMenu() {
    // resizeMethods is stored as a function and not called here, so building the menu does not
    // read the engine's catalogue. Ids must be unique, as findMenuEntry stops at the first match.
    static const std::vector<MenuEntry> rows = {
        {"resize",
         "Resize",
         {{"width", "int", 1, kMaxSide, nullptr, ""},
          {"height", "int", 1, kMaxSide, nullptr, ""},
          {"method", "choice", 0, 0, resizeMethods, kDefaultResizeMethod}},
         resize},
        {"rotate-left", "Rotate left", {}, rotateLeft},
        {"rotate-right", "Rotate right", {}, rotateRight},
        {"flip-horizontal", "Flip horizontal", {}, flipHorizontal},
        {"flip-vertical", "Flip vertical", {}, flipVertical},
    };
    return rows;
}

bool isMenuChoice(const MenuParam& param, std::string_view value) {
    // Number parameters have no choices function, so they answer false.
    return param.choices && contains(param.choices(), value);
}

const MenuEntry* findMenuEntry(std::string_view id) {
    const auto& rows = imageMenu();
    auto it =
        std::find_if(rows.begin(), rows.end(), [id](const MenuEntry& e) { return e.id == id; });
    return it == rows.end() ? nullptr : &*it;
}

const std::vector<Zoom>& zoomLevels() {
    static const std::vector<Zoom> rows = {
        {1, 8}, {1, 6}, {1, 4}, {1, 3}, {1, 2},  {1, 1},  {2, 1},
        {3, 1}, {4, 1}, {6, 1}, {8, 1}, {12, 1}, {16, 1},
    };
    return rows;
}

// The whole text must be a number, so "4x" fails, though out may already hold 4 by then.
static bool parseInt(std::string_view text, int32_t& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool parseZoom(std::string_view text, Zoom& out) {
    // Both parts start at 1: "4" gives (4, 1) and "1/4" gives (1, 4). "5" parses but has no row,
    // so it is refused and out stays untouched.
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
