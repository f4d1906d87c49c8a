#include "engine/picture.h"

#include <bit>
#include <cstring>
#include <utility>

#include "engine/blend_names.h"
#include "engine/hooks.h"

namespace cvx {
namespace {

EngineState& S() noexcept {
    return state();
}

bool validSlot(int32_t layer) noexcept {
    return layer >= 0 && layer < kLayerSlots;
}

std::size_t area(int32_t w, int32_t h) noexcept {
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
}

// Sets the picture variables shared by create and resize.
void setSizeVariables(int32_t dabLimit, int32_t reserved) noexcept {
    PictureState& p = S().picture;
    p.stride = p.width * 4;
    p.dabLimit = dabLimit;
    p.dabStride = dabLimit * 4;
    p.reserved = reserved;
    p.scaleX = p.scaleY = 1;
    p.offsetX = p.offsetY = 0;
}

// Allocates every picture-sized and dab-sized buffer at the current sizes, all zero-filled
// except the selection mask (all selected). Throws std::bad_alloc on exhaustion.
void allocatePictureBuffers() {
    EngineState& s = S();
    const std::size_t limit = static_cast<std::size_t>(s.picture.dabLimit);
    const std::size_t pixels = pictureArea();

    // Brush work buffers and the blend buffer.
    for (auto& g : s.brush.grit)
        g.allocateOrThrow((limit + 25) * (limit + 25));
    s.brush.dabMask.allocateOrThrow(limit * limit);
    s.brushResources.blendBuffer.allocateOrThrow(limit * limit * 4);

    // Selection mask: every pixel selected; mask enabled.
    s.selection.mask.allocateFilledOrThrow(pixels, 0xFF);
    s.selection.stride = s.picture.width * 2;
    s.selection.enabled = 1;

    s.picture.tracing = 0;

    // History back buffer.
    s.history.backPixels.allocateOrThrow(pixels * 4);
    s.history.backMask.allocateOrThrow(pixels);
    hooks::resetHistory();

    hooks::buildRandomTables();
}

// Frees everything that belongs to the picture except the layer table.
void releasePictureBuffers() noexcept {
    EngineState& s = S();
    hooks::releaseRandomTables();
    s.selection.mask.reset();
    s.brushResources.texture.reset();
    s.history.backPixels.reset();
    s.history.backMask.reset();
    hooks::releaseHistoryEntries();
    s.brushResources.blendBuffer.reset();
    s.layers.paint.pixels.reset();
    s.brush.dabMask.reset();
    for (auto& g : s.brush.grit)
        g.reset();
    s.work.releaseAll();
}

void fillLayer(LayerRecord& l) noexcept {
    fillTransparentWhite(l.pixels.data(), l.pixels.size() / 4);
}

} // namespace

int32_t clampPictureSide(int32_t v) noexcept {
    return (v < 0 || v > kMaxPictureSide) ? 100 : v;
}

bool pictureExists() noexcept {
    return S().picture.exists;
}

void fillTransparentWhite(uint16_t* pixels, std::size_t count) noexcept {
    // One 64-bit store per pixel.
    static_assert(std::endian::native == std::endian::little);
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(pixels + i * 4, &kTransparentWhite, 8);
}

void createImage(void* owner, int32_t width, int32_t height, int32_t dabLimit, int32_t reserved) {
    EngineState& s = S();
    // An existing picture is released first, as a delete would, so nothing leaks and no
    // old-size paint layer survives.
    releasePictureBuffers();

    PictureState& p = s.picture;
    p.owner = owner;
    p.width = clampPictureSide(width);
    p.height = clampPictureSide(height);
    setSizeVariables(clampPictureSide(dabLimit), reserved);
    p.exists = true;

    for (auto& slot : s.layers.slots)
        slot.pixels.reset();
    p.current = nullptr;

    allocatePictureBuffers();
}

void newSize(void* owner, int32_t width, int32_t height, int32_t dabLimit, int32_t reserved) {
    EngineState& s = S();
    PictureState& p = s.picture;
    p.owner = owner;
    p.width = clampPictureSide(width);
    p.height = clampPictureSide(height);
    releasePictureBuffers();
    setSizeVariables(clampPictureSide(dabLimit), reserved);
    p.exists = true;
    allocatePictureBuffers();
}

void deleteImage() {
    EngineState& s = S();
    releasePictureBuffers();
    for (int32_t i = 0; i < kLayerSlots; ++i)
        deleteLayer(i);
    s.picture.current = nullptr;
    s.picture.exists = false;
}

int32_t createLayer(int32_t layer, int32_t width, int32_t height) {
    if (!validSlot(layer)) return 0;
    if (width < 0 || width > kMaxPictureSide || height < 0 || height > kMaxPictureSide) return 0;
    LayerRecord& l = S().layers.slots[layer];
    if (l.hasPixels() && (l.width != width || l.height != height)) l.pixels.reset();
    l.width = width;
    l.height = height;
    l.stride = width * 4;
    if (!l.hasPixels()) l.pixels.allocateUninitialised(area(width, height) * 4);
    if (!l.hasPixels()) return 0;
    fillLayer(l);
    return 1;
}

void replaceLayerPixels(LayerRecord& layer, Buffer<uint16_t>&& block, int32_t width,
                        int32_t height) noexcept {
    layer.pixels = std::move(block);
    layer.width = width;
    layer.height = height;
    layer.stride = width * 4;
}

void deleteLayer(int32_t layer) noexcept {
    if (!validSlot(layer)) return;
    S().layers.slots[layer].pixels.reset();
}

void swapLayers(int32_t a, int32_t b) noexcept {
    if (!validSlot(a) || !validSlot(b) || a == b) return;
    auto& slots = S().layers.slots;
    std::swap(slots[a], slots[b]);
}

void setLayer(int32_t layer) noexcept {
    if (!validSlot(layer)) return;
    EngineState& s = S();
    LayerRecord& next = s.layers.slots[layer];
    if (!next.hasPixels()) return;
    hooks::updateTextureForSelection(layer);
    s.picture.current = &next;
    s.picture.currentNumber = layer;
    hooks::saveUndoBackBuffer(layer);
}

int32_t setScale(int32_t x, int32_t y) noexcept {
    S().picture.scaleX = x;
    S().picture.scaleY = y;
    return x;
}

int32_t setOffset(int32_t x, int32_t y) noexcept {
    S().picture.offsetX = x;
    S().picture.offsetY = y;
    return x;
}

int32_t setViewSize(int32_t width, int32_t height) noexcept {
    S().picture.viewWidth = width;
    S().picture.viewHeight = height;
    return width;
}

int32_t layerNumber() noexcept {
    return S().picture.currentNumber;
}

int32_t layerCount() noexcept {
    int32_t n = 0;
    for (const auto& slot : S().layers.slots)
        n += slot.hasPixels() ? 1 : 0;
    return n;
}

int32_t imageInfo(int32_t item) noexcept {
    // The raw variables, as every operation reads them (a deleted picture keeps its size).
    const PictureState& p = S().picture;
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

uint16_t opacityFromPercent(int32_t percent) noexcept {
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    return static_cast<uint16_t>((percent * 256) / 100);
}

int32_t createPaintLayer(int32_t percent, const char* blendName) noexcept {
    EngineState& s = S();
    if (!s.picture.exists) return -1;
    LayerRecord& pl = s.layers.paint;
    if (!pl.hasPixels()) {
        Buffer<uint16_t> block;
        if (!block.allocateUninitialised(pictureArea() * 4)) return -1;
        replaceLayerPixels(pl, std::move(block), s.picture.width, s.picture.height);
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
    LayerRecord& pl = S().layers.paint;
    if (!pl.hasPixels()) return 0;
    fillLayer(pl);
    return 1;
}

int32_t deletePaintLayer() noexcept {
    LayerRecord& pl = S().layers.paint;
    if (!pl.hasPixels()) return 0;
    pl.pixels.reset();
    return 1;
}

LayerRecord* layerAt(int32_t layer) noexcept {
    return validSlot(layer) ? &S().layers.slots[layer] : nullptr;
}

LayerRecord* currentLayer() noexcept {
    LayerRecord* l = S().picture.current;
    return (l && l->hasPixels()) ? l : nullptr;
}

std::size_t pictureArea() noexcept {
    const PictureState& p = S().picture;
    return area(p.width, p.height);
}

bool isPictureSized(const LayerRecord& layer) noexcept {
    const PictureState& p = S().picture;
    return layer.width == p.width && layer.height == p.height &&
           layer.pixels.size() == pictureArea() * 4;
}

LayerRecord* layerWithPixelsAt(int32_t layer) noexcept {
    LayerRecord* l = layerAt(layer);
    return (l && l->hasPixels()) ? l : nullptr;
}

LayerRecord* pictureLayerAt(int32_t layer) noexcept {
    LayerRecord* l = layerWithPixelsAt(layer);
    return (l && isPictureSized(*l)) ? l : nullptr;
}

LayerRecord* currentPictureLayer() noexcept {
    LayerRecord* l = currentLayer();
    return (l && isPictureSized(*l)) ? l : nullptr;
}

LayerRecord* paintLayer() noexcept {
    LayerRecord& pl = S().layers.paint;
    return pl.hasPixels() ? &pl : nullptr;
}

} // namespace cvx
