/*
 * Keeps the picture's size, view values and layer slots in the shared state, and gives other code
 * checked access to them. describePicture sets the size that createPaintLayer, pictureArea and
 * isPictureSized later read, so it has to run before them. A layer counts as present while its
 * record holds pixels, so freeing the block is enough to remove it. Selecting a layer goes through
 * setLayer, which runs one table of registered steps before the current layer changes and another
 * after.
 */
#include "engine/picture.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "engine/blend_modes.h"

namespace cvx {
namespace {

// Constant-initialised, so registrations made by other translation units at start-up find it
// ready.
constinit std::array<LayerSelectedStep, kMaxLayerSelectedSteps> g_layerSelectedSteps{};
// Steps run while the previous layer is still current; those in the table above run once the new
// one is.
constinit std::array<LayerSelectedStep, kMaxLayerSelectedSteps> g_layerSelectingSteps{};

// Takes the first place that is free or already holds this step. Places fill from the front and
// are not emptied, so registering a step twice still runs it once. A full table stays as it is.
void addStep(std::array<LayerSelectedStep, kMaxLayerSelectedSteps>& steps,
             LayerSelectedStep step) noexcept {
    for (auto& s : steps)
        if (s == step || !s) {
            s = step;
            return;
        }
}

bool validSlot(int32_t layer) noexcept {
    return layer >= 0 && layer < kLayerSlots;
}

// Going through the mutable data() also marks the layer's whole coverage map stale.
void fillLayer(LayerRecord& l) noexcept {
    fillTransparentWhite(l.pixels.data(), l.pixels.size() / 4);
}

} // namespace

// A side out of range becomes 100, not the nearest limit: -5 gives 100, while 0 is kept.
int32_t clampPictureSide(int32_t v) noexcept {
    return (v < 0 || v > kMaxPictureSide) ? 100 : v;
}

bool pictureExists() noexcept {
    return pictureState().exists;
}

// Little-endian order puts the low 16 bits of the constant first in memory, so its zero alpha
// lands in the fourth channel.
void fillTransparentWhite(uint16_t* pixels, std::size_t count) noexcept {
    // One 64-bit store per pixel.
    static_assert(std::endian::native == std::endian::little);
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(pixels + i * 4, &kTransparentWhite, 8);
}

PictureState& pictureState() noexcept {
    return state().picture;
}

LayerTable& layerTable() noexcept {
    return state().layers;
}

void describePicture(void* owner, int32_t width, int32_t height, int32_t dabLimit,
                     int32_t reserved) noexcept {
    PictureState& p = pictureState();
    p.owner = owner;
    p.width = clampPictureSide(width);
    p.height = clampPictureSide(height);
    // Strides count 16-bit channels, not bytes: a width of 300 gives 1200.
    p.stride = p.width * 4;
    p.dabLimit = clampPictureSide(dabLimit);
    p.dabStride = p.dabLimit * 4;
    p.reserved = reserved;
    p.scaleX = p.scaleY = 1;
    p.offsetX = p.offsetY = 0;
    p.exists = true;
}

// The paint layer is separate from the slots and keeps its pixels here.
void emptyLayerTable() noexcept {
    for (auto& slot : layerTable().slots)
        slot.pixels.reset();
    pictureState().current = nullptr;
}

void resetTracing() noexcept {
    pictureState().tracing = 0;
}

void releasePaintLayer() noexcept {
    layerTable().paint.pixels.reset();
}

void endPicture() noexcept {
    for (int32_t i = 0; i < kLayerSlots; ++i)
        deleteLayer(i);
    pictureState().current = nullptr;
    pictureState().exists = false;
}

void addLayerSelectedStep(LayerSelectedStep step) noexcept {
    addStep(g_layerSelectedSteps, step);
}

void addLayerSelectingStep(LayerSelectedStep step) noexcept {
    addStep(g_layerSelectingSteps, step);
}

// Returns 1 with the slot filled transparent white, or 0. A block of the same size is reused;
// otherwise the old one is freed before the new one is requested.
int32_t createLayer(int32_t layer, int32_t width, int32_t height) {
    if (!validSlot(layer)) return 0;
    if (width < 0 || width > kMaxPictureSide || height < 0 || height > kMaxPictureSide) return 0;
    LayerRecord& l = layerTable().slots[layer];
    if (l.hasPixels() && (l.width != width || l.height != height)) l.pixels.reset();
    l.width = width;
    l.height = height;
    l.stride = width * 4;
    if (!l.hasPixels()) l.pixels.allocateUninitialised(area(width, height) * 4);
    if (!l.hasPixels()) return 0;
    fillLayer(l);
    return 1;
}

// Takes over the block, which must hold width x height x 4 values, because later code trusts the
// recorded size.
void replaceLayerPixels(LayerRecord& layer, Buffer<uint16_t>&& block, int32_t width,
                        int32_t height) noexcept {
    layer.pixels = std::move(block);
    layer.width = width;
    layer.height = height;
    layer.stride = width * 4;
}

// Only the pixels go; size, blend mode and opacity stay in the record.
void deleteLayer(int32_t layer) noexcept {
    if (!validSlot(layer)) return;
    layerTable().slots[layer].pixels.reset();
}

// Whole records trade places, but the current pointer refers to a slot, so afterwards it sees the
// record that moved in.
void swapLayers(int32_t a, int32_t b) noexcept {
    if (!validSlot(a) || !validSlot(b) || a == b) return;
    auto& slots = layerTable().slots;
    std::swap(slots[a], slots[b]);
}

// An invalid or empty slot is refused before any step runs, leaving the selection unchanged.
bool setLayer(int32_t layer) noexcept {
    if (!validSlot(layer)) return false;
    LayerRecord& next = layerTable().slots[layer];
    if (!next.hasPixels()) return false;
    for (LayerSelectedStep step : g_layerSelectingSteps)
        if (step) step(layer);
    pictureState().current = &next;
    pictureState().currentNumber = layer;
    for (LayerSelectedStep step : g_layerSelectedSteps)
        if (step) step(layer);
    return true;
}

int32_t setScale(int32_t x, int32_t y) noexcept {
    pictureState().scaleX = x;
    pictureState().scaleY = y;
    return x;
}

int32_t setOffset(int32_t x, int32_t y) noexcept {
    pictureState().offsetX = x;
    pictureState().offsetY = y;
    return x;
}

int32_t setViewSize(int32_t width, int32_t height) noexcept {
    pictureState().viewWidth = width;
    pictureState().viewHeight = height;
    return width;
}

int32_t layerNumber() noexcept {
    return pictureState().currentNumber;
}

// Slot 0 counts like the others; the paint layer does not.
int32_t layerCount() noexcept {
    int32_t n = 0;
    for (const auto& slot : layerTable().slots)
        n += slot.hasPixels() ? 1 : 0;
    return n;
}

int32_t imageInfo(int32_t item) noexcept {
    // The raw variables, as every operation reads them (a deleted picture keeps its size).
    const PictureState& p = state().picture;
    const LayerRecord* current = currentLayer();
    switch (item) {
    case 0:
        return p.width;
    case 1:
        return p.height;
    case 2:
        return p.scaleX;
    case 3:
        return p.scaleY;
    case 4:
        return p.viewWidth;
    case 5:
        return p.viewHeight;
    case 6:
        return current ? current->width : 0;
    case 7:
        return current ? current->height : 0;
    default:
        return -1;
    }
}

// 256 stands for full opacity, so users can multiply and shift right by 8. Division rounds down:
// 50 gives 128, 33 gives 84.
uint16_t opacityFromPercent(int32_t percent) noexcept {
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    return static_cast<uint16_t>((percent * 256) / 100);
}

// Returns the blend mode number, or -1 without a picture or memory. An existing paint layer keeps
// its pixels and size; only its options change.
int32_t createPaintLayer(int32_t percent, const char* blendName) noexcept {
    const PictureState& p = pictureState();
    if (!p.exists) return -1;
    LayerRecord& pl = layerTable().paint;
    if (!pl.hasPixels()) {
        // Allocating into a local block first leaves the paint record untouched on failure.
        Buffer<uint16_t> block;
        if (!block.allocateUninitialised(pictureArea() * 4)) return -1;
        replaceLayerPixels(pl, std::move(block), p.width, p.height);
        fillLayer(pl);
    }
    if (!blendName) blendName = "";
    if (std::strlen(blendName) <= static_cast<std::size_t>(kBlendNameMax))
        std::strcpy(pl.blendName, blendName);
    pl.visible = 1;
    pl.alphaLock = 0;
    pl.opacity = opacityFromPercent(percent);
    pl.blendMode = blendModeNumber(blendName);
    return pl.blendMode;
}

int32_t clearPaintLayer() noexcept {
    LayerRecord& pl = layerTable().paint;
    if (!pl.hasPixels()) return 0;
    fillLayer(pl);
    return 1;
}

int32_t deletePaintLayer() noexcept {
    LayerRecord& pl = layerTable().paint;
    if (!pl.hasPixels()) return 0;
    pl.pixels.reset();
    return 1;
}

LayerRecord* layerAt(int32_t layer) noexcept {
    return validSlot(layer) ? &layerTable().slots[layer] : nullptr;
}

// deleteLayer can free the pixels while the pointer stays set, so both are tested.
LayerRecord* currentLayer() noexcept {
    LayerRecord* l = pictureState().current;
    return (l && l->hasPixels()) ? l : nullptr;
}

std::size_t pictureArea() noexcept {
    const PictureState& p = pictureState();
    return area(p.width, p.height);
}

// The block's length is tested too, because the recorded size outlives freed pixels. A 100 x 50
// picture needs 20000 values.
bool isPictureSized(const LayerRecord& layer) noexcept {
    const PictureState& p = pictureState();
    return layer.width == p.width && layer.height == p.height &&
           layer.pixels.size() == pictureArea() * 4;
}

LayerRecord* layerWithPixelsAt(int32_t layer) noexcept {
    LayerRecord* l = layerAt(layer);
    return (l && l->hasPixels()) ? l : nullptr;
}

// Merges walk the whole picture area without further bounds checks and rely on this test.
LayerRecord* pictureLayerAt(int32_t layer) noexcept {
    LayerRecord* l = layerWithPixelsAt(layer);
    return (l && isPictureSized(*l)) ? l : nullptr;
}

LayerRecord* currentPictureLayer() noexcept {
    LayerRecord* l = currentLayer();
    return (l && isPictureSized(*l)) ? l : nullptr;
}

// The size is not tested here: describePicture can change the picture's size while an older paint
// layer remains, so mergePaintLayer checks it itself.
LayerRecord* paintLayer() noexcept {
    LayerRecord& pl = layerTable().paint;
    return pl.hasPixels() ? &pl : nullptr;
}

} // namespace cvx
