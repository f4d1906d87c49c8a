// The picture variables and the layer table: the engine's steps of the picture lifecycle
// (picture/lifecycle.h runs them with every other owner's); create, select, swap and delete
// layers; the paint layer. Published header of engine/ for other folders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/state.h"

namespace cvx {

// Width, height and dab limit from the host: negative or above 10000 becomes 100, 0 stays.
int32_t clampPictureSide(int32_t v) noexcept;

// The engine's state groups.
PictureState& pictureState() noexcept;
LayerTable& layerTable() noexcept;

// Picture lifecycle steps of engine/.
// Stores the picture's description: the owner, the clamped width and height, strides, the
// clamped dab size limit and the reserved value; view scale 1, view offset 0 (the view size
// stays). The picture exists from now on.
void describePicture(void* owner, int32_t width, int32_t height, int32_t dabLimit,
                     int32_t reserved) noexcept;
// Frees the pixels of all 64 slots (the other fields stay) and makes the current layer none;
// the current layer number stays.
void emptyLayerTable() noexcept;
// The engine's buffer step: tracing mode off (the paint layer is allocated later, by
// createPaintLayer), and its release: the paint layer's pixels.
void resetTracing() noexcept;
void releasePaintLayer() noexcept;
// After every other group was released: the layers go, no current layer, no picture.
void endPicture() noexcept;

// Layer table. Numbers outside 0..63 are refused without touching memory.
int32_t createLayer(int32_t layer, int32_t width, int32_t height);
void deleteLayer(int32_t layer) noexcept;
void swapLayers(int32_t a, int32_t b) noexcept;
// Makes a slot that holds pixels current: runs the layer-selecting steps (the old current
// layer is still current), changes the current layer, then runs the layer-selected steps. An
// empty or invalid slot changes nothing (false).
bool setLayer(int32_t layer) noexcept;
// Work another folder does each time a layer has become current, by the exported selection
// and by undo's alike. Registered at start-up by the picture lifecycle, which sits above the
// folders that do the work; run in registration order. At most kMaxLayerSelectedSteps.
using LayerSelectedStep = void (*)(int32_t layer) noexcept;
inline constexpr int kMaxLayerSelectedSteps = 4;
void addLayerSelectedStep(LayerSelectedStep step) noexcept;
// The same for work that must see the old current layer: run with the number of the layer
// about to become current, once its slot is known to hold pixels.
void addLayerSelectingStep(LayerSelectedStep step) noexcept;
int32_t layerNumber() noexcept;
int32_t layerCount() noexcept;
// One picture figure by item number (the CVX_INFO_ items of corvex.h); -1 for another item.
int32_t imageInfo(int32_t item) noexcept;

// Paint layer. createPaintLayer allocates it if needed and sets its options; it returns the
// blend mode number, or -1 (nothing changed) with no picture or when allocation fails.
int32_t createPaintLayer(int32_t percent, const char* blendName) noexcept;
int32_t clearPaintLayer() noexcept;
int32_t deletePaintLayer() noexcept;

// View variables: each stores its pair and returns the first value.
int32_t setScale(int32_t x, int32_t y) noexcept;
int32_t setOffset(int32_t x, int32_t y) noexcept;
int32_t setViewSize(int32_t width, int32_t height) noexcept;

// Opacity 0..256 from a percentage, clamped to 0..100 first.
uint16_t opacityFromPercent(int32_t percent) noexcept;

// Accessors. Each yields nullptr where the caller must not go on.
LayerRecord* layerAt(int32_t layer) noexcept;           // record of a slot 0..63
LayerRecord* layerWithPixelsAt(int32_t layer) noexcept; // same, only if it holds pixels
LayerRecord* pictureLayerAt(int32_t layer) noexcept;    // same, and only if it is picture-sized
LayerRecord* currentLayer() noexcept;                   // current layer, only if it holds pixels
LayerRecord* currentPictureLayer() noexcept;            // same, and only if it is picture-sized
LayerRecord* paintLayer() noexcept;                     // paint layer, only if it holds pixels
bool isPictureSized(const LayerRecord& layer) noexcept;
bool pictureExists() noexcept;
// Pixel count of a width x height block (sides of at most 10000, or any non-negative int32),
// in size_t so that no product overflows.
constexpr std::size_t area(int32_t width, int32_t height) noexcept {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}
// Picture width x height: area(width, height) of the picture.
std::size_t pictureArea() noexcept;

// Gives a layer a new pixel block of width x height (already filled by the caller); the old
// block is freed only now, so callers allocate first and lose nothing on failure.
void replaceLayerPixels(LayerRecord& layer, Buffer<uint16_t>&& block, int32_t width,
                        int32_t height) noexcept;

// One transparent white RGBA64 pixel (65535, 65535, 65535, 0) as the 64-bit word it is in
// memory (channels in increasing address order on this little-endian target).
inline constexpr uint64_t kTransparentWhite = 0x0000FFFFFFFFFFFFull;

// Fills `pixels` RGBA64 pixels with transparent white.
void fillTransparentWhite(uint16_t* pixels, std::size_t count) noexcept;

} // namespace cvx
