// The picture and its layer table: create, resize and delete the picture; create, select,
// swap and delete layers; the paint layer. Published header of engine/ for other folders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/state.h"

namespace cvx {

// Width, height and dab limit from the host: negative or above 10000 becomes 100, 0 stays.
int32_t clampPictureSide(int32_t v) noexcept;

// Lifecycle bodies. They throw std::bad_alloc when a buffer cannot be had; the exported
// functions run them inside the guard, and what was reached before the failure stays.
void createImage(void* owner, int32_t width, int32_t height, int32_t dabLimit, int32_t reserved);
void newSize(void* owner, int32_t width, int32_t height, int32_t dabLimit, int32_t reserved);
void deleteImage();

// Layer table. Numbers outside 0..63 are refused without touching memory.
int32_t createLayer(int32_t layer, int32_t width, int32_t height);
void deleteLayer(int32_t layer) noexcept;
void swapLayers(int32_t a, int32_t b) noexcept;
void setLayer(int32_t layer) noexcept;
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
// Picture width x height, in size_t so that no product overflows.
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
