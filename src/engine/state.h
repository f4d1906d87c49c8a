// The engine's process-wide state, in documented groups. Each group names the one folder
// that owns its invariants; other folders read it (and write pixels through the owner's
// published header), but only the owner changes how a group is sized, allocated or freed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/alloc.h"
#include "engine/layer_pixels.h"
#include "platform/tablet/device.h"

namespace cvx {

inline constexpr int kLayerSlots = 64;
inline constexpr int kTraceSlot = 0;
inline constexpr int kBackgroundSlot = 1;
inline constexpr int32_t kMaxPictureSide = 10000;
inline constexpr int kBlendNameSize = 52;
inline constexpr int kBlendNameMax = 49;

// One layer: RGBA64 pixels (red, green, blue, alpha; not premultiplied), rows top to
// bottom without gaps. Owner: engine/.
struct LayerRecord {
    LayerPixels pixels; // width * height * 4 channel values; null when empty
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0; // channel values per row: width * 4
    uint8_t visible = 0;
    uint8_t alphaLock = 0;
    uint16_t opacity = 0; // 0..256
    char blendName[kBlendNameSize] = {};
    int32_t blendMode = 0; // a row of blend::kModes

    bool hasPixels() const noexcept { return !pixels.empty(); }
};

// Picture variables. Owner: engine/.
struct PictureState {
    bool exists = false; // between a create and a delete
    void* owner = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0; // width * 4
    int32_t dabLimit = 0;
    int32_t dabStride = 0; // dabLimit * 4
    int32_t reserved = 0;
    int32_t scaleX = 1, scaleY = 1;
    int32_t offsetX = 0, offsetY = 0;
    int32_t viewWidth = 0, viewHeight = 0;
    int32_t currentNumber = 0;
    LayerRecord* current = nullptr; // a slot of the layer table, or none
    int32_t topLayer = 1;
    uint8_t tracing = 0;
};

// Layer table and paint layer. Owner: engine/.
struct LayerTable {
    std::array<LayerRecord, kLayerSlots> slots;
    LayerRecord paint;
};

// A table of random bytes and the length it was last built with (0: never built).
struct RandomBytes {
    Buffer<uint8_t> bytes;
    int32_t length = 0;
};

// Where dabs read grit: one of the five patterns plus a window offset (each 0..24) into it.
// pattern -1 is "none yet": the gate then reads pattern 0 and the next pattern change takes
// its first draw. Held as indices, never as a pointer, so freeing the patterns leaves
// nothing dangling.
struct GritPosition {
    int32_t pattern = -1;
    int32_t rowOffset = 0;
    int32_t colOffset = 0;
    bool operator==(const GritPosition&) const = default;
};

inline constexpr int kGritPatterns = 5;
inline constexpr int kGritMargin = 25;
inline constexpr int kScaleTableSize = 999;

// Brush settings and work buffers. Every field is zero at load. Owner: brush/.
struct BrushState {
    std::array<Buffer<uint8_t>, kGritPatterns> grit; // (dabLimit + 25)^2 bytes, row stride dabLimit
    Buffer<uint16_t> dabMask;                        // dabLimit^2 coverage values
    RandomBytes randArray255;      // 1,000,000 draws % 255, built with the picture
    RandomBytes randArray254;      // 1,000,000 draws % 254
    RandomBytes pixColorVaryArray; // 3 * dabLimit, low byte of draw % 1000
    RandomBytes pixLumVaryArray;   // 3 * dabLimit, draw % 256
    GritPosition currentGrit;

    uint32_t randomState = 0; // the brush random source
    uint32_t randomSeed = 0;

    uint16_t color[4] = {};         // R, G, B, A
    uint16_t colorBanks[4][3] = {}; // four extra colours, R, G, B
    float opacity = 0.0f;
    int32_t gritSize = 0;
    int32_t gritCellLevel = 0;
    int32_t gritPixelLevel = 0;
    uint8_t softness = 0;
    int32_t colorVary = 0;
    int32_t gritLength = 0;
    int32_t drawingLength = 0;
    int32_t blendStrength = 0;
    int32_t blendStrengthRest = 0;
    int32_t blendPrimaryColorStrength = 0;
    int32_t blendPrimaryColorRest = 0;
    uint8_t blendRemix = 0;
    uint8_t invert = 0;
    int32_t density = 0;
    int32_t alpha = 0;
    int32_t alphaScale = 0;
    int32_t alphaLocked = 0;
    int32_t colorLocked = 0;
    int32_t blobLocked = 0;
    int32_t alphaLevel = 0;
    int32_t imageBrushMode = 0;
    int32_t solidBrushMode = 0;
    int32_t rotateBrushMode = 0;
    int32_t rotateAngle = 0;
    float rotateSin = 0.0f;
    float rotateCos = 0.0f;
    int32_t mixMode = 0;
    int32_t mixAmount = 0;
    int32_t mixRest = 0;
    int32_t mixShift = 0;
    int32_t size = 0;
    int32_t scaleCount = 0;
    std::array<int32_t, kScaleTableSize> scaleTable = {};
    int32_t pixColorVary = 0;
    int32_t pixLumVary = 0;
    uint8_t tempDisableBlend = 0;
    uint8_t maskMakerOn = 0;
    uint8_t eraseModeOn = 0;
};

// Brush resources. Owner: brush/.
// The blend buffer and the texture belong to the picture; the image brush and its sized
// copy outlive pictures (the lifecycle never frees them).
struct BrushResources {
    Buffer<uint16_t> blendBuffer; // RGBA64, dabLimit x dabLimit pixels
    Buffer<uint8_t> texture;      // picture-sized lightness plane, row stride = width
    Buffer<uint16_t> imageBrush;  // RGBA64, imageBrushWidth x imageBrushHeight, rows packed
    int32_t imageBrushWidth = 0;
    int32_t imageBrushHeight = 0;
    Buffer<uint16_t> sizedBrush; // the image brush at sizedSide x sizedSide, rows packed
    int32_t sizedSide = 0;
};

inline constexpr int kUndoSlots = 500;

// One undo entry: a rectangle of one layer and of the selection mask as it was before a
// change (or, once undone, as it was after it). Owner: history/.
struct UndoEntry {
    Buffer<uint16_t> pixels; // RGBA64, row stride w * 4 values; null when the slot is empty
    Buffer<uint16_t> mask;   // mask values, row stride w
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // inclusive picture coordinates
    int32_t layer = 0;                      // layer number the rectangle belongs to

    bool held() const noexcept { return !pixels.empty(); }
};

// Rectangle changed since the last save, inclusive; empty is (width-1, height-1, 0, 0).
struct UndoRegion {
    int32_t x0 = -1, y0 = -1, x1 = 0, y1 = 0;
};

// History. Owner: history/.
struct HistoryState {
    Buffer<uint16_t> backPixels;             // RGBA64 copy of the current layer, picture-sized
    Buffer<uint16_t> backMask;               // copy of the selection mask
    std::array<UndoEntry, kUndoSlots> slots; // slots[0] is slot 1, the newest entry
    int32_t entries = 0;                     // entries held, always in slots 1..entries
    UndoRegion region;
    int32_t levelLimit = 0; // 0..500
    int32_t redoDepth = 0;  // entries currently undone: slots 1..redoDepth
    int32_t budgetKB = 0;   // memory budget in kilobytes
    bool automaticBudget = false;
    int64_t memoryInUse = 0; // exact bytes held by the back buffer and every entry
};

// Selection. Owner: selection/.
struct SelectionState {
    Buffer<uint16_t> mask; // one weight per picture pixel, 65535 selected
    int32_t stride = 0;    // bytes per mask row: width * 2
    uint8_t enabled = 0;
    uint8_t shown = 0;
};

// Imaging work buffers: the current layer on its way to the imaging libraries. Owner: imageops/.
struct WorkBuffers {
    Buffer<uint8_t> src32, dst32, src24, dst24;
    void releaseAll() noexcept {
        src32.reset();
        dst32.reset();
        src24.reset();
        dst24.reset();
    }
};

// Transfer image: pictures coming in from files, the clipboard, the screen or a scanner.
// RGBA32, rows of width * 4 bytes without gaps. Deleting it frees the pixels but keeps the
// recorded size. Owner: io/.
struct TransferImage {
    Buffer<uint8_t> pixels; // null when absent
    int32_t width = 0;
    int32_t height = 0;
};

// Scanner settings, set by the host instead of a device dialog: the device name ("" picks
// the first device listed), the option text (checked "name=value;..." items) and the last
// device list handed out. Not tied to the picture. Owner: io/.
struct ScannerSettings {
    std::string device;
    std::string options;
    std::string devices;
};

inline constexpr uint32_t kTabletBatchSize = 256;

// Tablet input: the context on a pen provider and the last batch fetched. Not tied to the
// picture. Owner: tablet/.
struct TabletState {
    std::unique_ptr<platform::tablet::Device> context; // null when closed
    void* window = nullptr;                            // the X window id given at open
    int32_t pressureMin = 0, pressureMax = 0;
    float pressureScale = 0;    // 100 / (max - min), single precision
    int32_t lastPressure = 100; // 100 at load, 10 after a reset
    int32_t originX = 0, originY = 0;
    std::array<platform::tablet::Packet, kTabletBatchSize> packets{};
    uint32_t count = 0; // packets of the last batch
};

struct EngineState {
    PictureState picture;
    LayerTable layers;
    BrushState brush;
    BrushResources brushResources;
    HistoryState history;
    SelectionState selection;
    WorkBuffers work;
    TransferImage transfer;
    ScannerSettings scanner;
    TabletState tablet;
};

// The single engine instance.
EngineState& state() noexcept;

} // namespace cvx
