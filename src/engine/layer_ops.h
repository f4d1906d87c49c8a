// Layer options, merges and whole-layer alpha operations. Published header of engine/.
#pragma once

#include <cstdint>

#include "engine/state.h"

namespace cvx {

// Sets a layer's visible flag and alpha lock (low bytes), opacity from a percentage (clamped
// to 0..100) and blend name (kept only when shorter than 50 characters; the mode is the
// number of the name), then recomputes the top layer index.
void setLayerOptions(int32_t layer, int32_t visible, int32_t alphaLock, int32_t percent,
                     const char* blendName) noexcept;
// Highest slot 1..63 that holds pixels, or 1.
void refreshTopLayer() noexcept;
// Pixels of the layer mask of layer `n`: the slot above when `n` is below the top layer
// index and that slot is a visible, picture-sized "Layer Mask" layer; else nullptr.
const uint16_t* layerMaskFor(int32_t n) noexcept;

// Merges: each returns its success value (picture height, or 1), 0 when refused because a
// layer is missing, empty or not picture-sized.
int32_t mergeLayer(int32_t source, int32_t destination) noexcept;
int32_t mergeLayerInto(int32_t source, void* block) noexcept;
int32_t mergePaintLayer(int32_t layer) noexcept;

// Alpha operations.
void invertAlpha(int32_t layer) noexcept;
void invertAlphaRGBA32(uint8_t* block) noexcept;
void setLayerAlpha(int32_t layer, int32_t value) noexcept;
void normalizeLayerAlpha(int32_t layer) noexcept;

} // namespace cvx
