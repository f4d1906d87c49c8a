// The studio's document: one engine picture with its layers, the brush and the stroke in
// progress. Every member runs on the engine worker thread (worker.h); nothing here is
// thread-safe and nothing here includes more of the engine than its public header.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue.h"

namespace studio {

// The engine's layer slots, 0 .. kLayerSlots - 1; 1 is the background.
inline constexpr int32_t kLayerSlots = 64;

// A failure with the HTTP status it is answered with.
struct Failure : std::runtime_error {
    int status;
    Failure(int status_, const std::string& message)
        : std::runtime_error(message), status(status_) {}
};

struct Rect {
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    void add(const Rect& r);
    Rect clipped(int32_t width, int32_t height) const;
    nlohmann::json json() const;
};

enum class Pressure { None, Size, Alpha };

struct Brush {
    int32_t size = 24;      // 1 .. dab limit
    int32_t alpha = 100;    // percent
    int32_t density = 256;  // 0 .. 256
    int32_t softness = 128; // 0 .. 255
    int32_t grit = 0;       // preset 0 .. 5
    int32_t gritSize = 2;   // 1 .. 32
    int32_t red = 0, green = 0, blue = 0;
    // The four colour banks of the bank mix modes, as 0xRRGGBB.
    int32_t banks[4] = {0x202020, 0x6a6a6a, 0xb4b4b4, 0xf0f0f0};
    int32_t colorVary = 0; // 0 .. 255
    int32_t lumVary = 0;   // 0 .. 256
    int32_t mixMode = 32;
    int32_t mixAmount = 255; // 0 .. 255
    bool eraser = false;
    bool glaze = false; // even opacity through the paint layer
    Pressure pressure = Pressure::None;
    int32_t spacing = 15; // percent of the dab side, 1 .. 200
};

struct Point {
    double x = 0, y = 0, pressure = 1, time = 0;
};

struct LayerOptions {
    std::optional<bool> visible, alphaLock;
    std::optional<int32_t> opacity;
    std::optional<std::string> blend, name;
};

struct Pixels {
    Rect rect; // picture rectangle shown
    int32_t width = 0, height = 0;
    std::string rgba;
};

class Studio {
  public:
    struct Options {
        int32_t width = 1600, height = 1000;
        int32_t undoMB = 256, undoLevels = 100;
        int32_t dabLimit = 400;
        std::string tempDir; // private folder for uploads and saves
        std::chrono::milliseconds strokeTimeout{2000};
    };

    explicit Studio(const Options& options);
    ~Studio();
    Studio(const Studio&) = delete;
    Studio& operator=(const Studio&) = delete;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // The whole picture as a rectangle.
    Rect whole() const { return {0, 0, width_, height_}; }
    int32_t dabLimit() const { return options_.dabLimit; }

    nlohmann::json state() const;
    static nlohmann::json catalogue(int32_t dabLimit);

    // Strokes: one open at a time; each one is one undo step. Points for a stroke that was
    // closed meanwhile (another stroke or operation came between) continue it as a new step.
    int64_t beginStroke(const Brush& brush);
    Rect strokePoints(int64_t id, const std::vector<Point>& points);
    Rect endStroke(int64_t id);
    // Closes a stroke that has had no points for the stroke timeout (a client that left).
    void idle();

    Pixels view(const Rect& rect, const Zoom& zoom);
    Rect undo();
    Rect redo();

    void addLayer();
    void deleteLayer(int32_t slot);
    void selectLayer(int32_t slot);
    void swapLayers(int32_t a, int32_t b);
    void setLayerOptions(int32_t slot, const LayerOptions& options);
    void mergeDown(int32_t slot);

    void newPicture(int32_t width, int32_t height);
    void open(const std::string& bytes, bool asLayer);
    std::string save(const std::string& format);
    // Runs an image menu row with its checked form values.
    void runMenu(const MenuEntry& entry, const MenuArgs& args);
    std::string layerPixels(int32_t slot);

  private:
    struct Layer {
        std::string name;
        bool visible = true, alphaLock = false;
        int32_t opacity = 100;
        std::string blend = "Normal";
    };
    struct Stroke {
        int64_t id = 0;
        Brush brush;
        bool paintLayer = false;
        bool painted = false;
        bool hasLast = false;
        double lastX = 0, lastY = 0, lastPressure = 1, carry = 0;
        int32_t drawnSize = 0, drawnAlpha = -1;
        Rect bounds; // everything the stroke painted since it was opened
        std::chrono::steady_clock::time_point touched;
    };

    void createPicture(int32_t width, int32_t height);
    void pushOptions(int32_t slot);
    bool exists(int32_t slot) const {
        return slot >= 0 && slot < kLayerSlots && layers_[slot].has_value();
    }
    void requireLayer(int32_t slot) const;
    int32_t below(int32_t slot) const;
    int32_t above(int32_t slot) const;
    void select(int32_t slot);
    Rect closeStroke();
    Rect stepHistory(int32_t (*can)(), int32_t (*step)());
    void mergePaintLayer(const Rect& keep);
    void openStroke(const Stroke& s);
    void applyBrush(Stroke& s);
    void dab(Stroke& s, double x, double y, double pressure, Rect& changed);
    // `rect` of the picture drawn at `zoom` into width x height BGR24 pixels.
    std::string renderBGR(const Rect& rect, const Zoom& zoom, int32_t width, int32_t height);
    std::string tempPath(const char* name) const;

    Options options_;
    int32_t width_ = 0, height_ = 0;
    int32_t current_ = 2;
    std::optional<Layer> layers_[kLayerSlots];
    int32_t layerCounter_ = 0;
    std::optional<Stroke> stroke_;
    std::map<int64_t, Stroke> recent_; // closed strokes that may still get points
    int64_t nextStroke_ = 1;
};

} // namespace studio
