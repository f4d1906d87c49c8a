#include "engine/layer_ops.h"

#include <algorithm>
#include <cstring>

#include "engine/blend_modes.h"
#include "engine/compositing.h"
#include "engine/merge_fast.h"
#include "engine/picture.h"
#include "platform/threads/pool.h"

namespace cvx {
namespace {

// Every alpha of a layer's own block through f.
template <class F> void eachAlpha(LayerRecord& l, F f) noexcept {
    uint16_t* p = l.pixels.data();
    const std::size_t n = l.pixels.size() / 4;
    for (std::size_t i = 0; i < n; ++i)
        p[i * 4 + 3] = f(p[i * 4 + 3]);
}

// Sets pixels to transparent white, storing only those that differ, so the untouched parts
// of a paint layer are not written back to memory.
void clearChangedPixels(uint16_t* p, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        uint64_t v;
        std::memcpy(&v, p + i * 4, 8);
        if (v != kTransparentWhite) std::memcpy(p + i * 4, &kTransparentWhite, 8);
    }
}

} // namespace

void refreshTopLayer() noexcept {
    int32_t top = 1;
    for (int32_t i = 1; i < kLayerSlots; ++i)
        if (state().layers.slots[i].hasPixels()) top = i;
    state().picture.topLayer = top;
}

void setLayerOptions(int32_t layer, int32_t visible, int32_t alphaLock, int32_t percent,
                     const char* blendName) noexcept {
    LayerRecord* l = layerAt(layer);
    if (!l) return;
    if (!blendName) blendName = "";
    l->visible = static_cast<uint8_t>(visible);
    l->alphaLock = static_cast<uint8_t>(alphaLock);
    l->opacity = opacityFromPercent(percent);
    l->blendName[0] = '\0';
    if (std::strlen(blendName) <= static_cast<std::size_t>(kBlendNameMax))
        std::strcpy(l->blendName, blendName);
    l->blendMode = blendModeNumber(blendName);
    refreshTopLayer();
}

const uint16_t* layerMaskFor(int32_t n) noexcept {
    if (n < 0 || n >= state().picture.topLayer || n + 1 >= kLayerSlots) return nullptr;
    const LayerRecord& above = state().layers.slots[n + 1];
    if (above.blendMode != blend::kLayerMask || !above.visible || !above.hasPixels() ||
        !isPictureSized(above))
        return nullptr;
    return above.pixels.data();
}

namespace {
// Composites `src` over the picture-sized block `dst` with the mask of layer `maskOf`.
void mergeInto(const LayerRecord& src, uint16_t* dst, int32_t maskOf) noexcept {
    const uint16_t* mask = layerMaskFor(maskOf);
    compositePicture(src.pixels.data(), dst, mask, src.blendMode, mask ? blend::kLayerMask : 0,
                     src.opacity, false);
}
} // namespace

int32_t mergeLayer(int32_t source, int32_t destination) noexcept {
    const LayerRecord* s = pictureLayerAt(source);
    LayerRecord* d = pictureLayerAt(destination);
    if (!s || !d) return 0;
    mergeInto(*s, d->pixels.data(), source);
    return state().picture.height;
}

int32_t mergeLayerInto(int32_t source, void* block) noexcept {
    const LayerRecord* s = pictureLayerAt(source);
    // The block holds 16-bit channels; an odd address cannot be one.
    if (!s || !block || (reinterpret_cast<uintptr_t>(block) & 1) != 0) return 0;
    mergeInto(*s, static_cast<uint16_t*>(block), source);
    return state().picture.height;
}

int32_t mergePaintLayer(int32_t layer) noexcept {
    const LayerRecord* p = paintLayer();
    LayerRecord* d = pictureLayerAt(layer);
    if (!p || !d || !isPictureSized(*p)) return 0;
    const uint16_t* mask = layerMaskFor(layer);
    const std::size_t w = static_cast<std::size_t>(p->width);
    uint16_t* paint = state().layers.paint.pixels.data();
    uint16_t* dst = d->pixels.data();
    const uint32_t k = blend::clampedOpacity(p->opacity);
    if (blend::normalisedMode(p->blendMode) == 0 && !mask) {
        // The common case: one fused pass reads each paint pixel once and writes it at most
        // once (fast::mergeNormal equals compositePixels followed by the clear).
        platform::threads::parallelRows(p->height, 32, [&](int64_t y0, int64_t y1) noexcept {
            const std::size_t at = static_cast<std::size_t>(y0) * w;
            fast::mergeNormal(paint + at * 4, dst + at * 4, k, false,
                              static_cast<std::size_t>(y1 - y0) * w);
        });
        state().layers.paint.pixels.markAllClear(p->width, p->height);
        return 1;
    }
    // Other modes and masks: composite and clear chunk by chunk, so each part of the paint
    // layer is cleared while it is still in cache.
    constexpr std::size_t kChunk = 4096;
    platform::threads::parallelRows(p->height, 32, [&](int64_t y0, int64_t y1) noexcept {
        const std::size_t end = static_cast<std::size_t>(y1) * w;
        for (std::size_t at = static_cast<std::size_t>(y0) * w; at < end; at += kChunk) {
            const std::size_t n = std::min(kChunk, end - at);
            compositePixels(paint + at * 4, dst + at * 4, mask ? mask + at * 4 : nullptr,
                            p->blendMode, mask ? blend::kLayerMask : 0, k, false, n);
            clearChangedPixels(paint + at * 4, n);
        }
    });
    state().layers.paint.pixels.markAllClear(p->width, p->height);
    return 1;
}

void invertAlpha(int32_t layer) noexcept {
    LayerRecord* l = layerWithPixelsAt(layer);
    if (!l) return;
    eachAlpha(*l, [](uint16_t a) { return static_cast<uint16_t>(65535 - a); });
}

void invertAlphaRGBA32(uint8_t* block) noexcept {
    if (!block) return;
    const std::size_t n = pictureArea();
    for (std::size_t i = 0; i < n; ++i)
        block[i * 4 + 3] = static_cast<uint8_t>(255 - block[i * 4 + 3]);
}

void setLayerAlpha(int32_t layer, int32_t value) noexcept {
    LayerRecord* l = layerWithPixelsAt(layer);
    if (!l) return;
    const uint16_t v = static_cast<uint16_t>(value);
    eachAlpha(*l, [v](uint16_t) { return v; });
}

void normalizeLayerAlpha(int32_t layer) noexcept {
    LayerRecord* l = layerWithPixelsAt(layer);
    if (!l) return;
    const uint32_t k = l->opacity;
    eachAlpha(*l, [k](uint16_t a) { return static_cast<uint16_t>((a * k) >> 8); });
    l->opacity = 256;
}

} // namespace cvx
