/*
 * Keeps one byte plane of layer lightness in step with layer changes. The layer steps decide from
 * blend mode, visibility and the current layer number whether to free the plane or have
 * createTexture fill it, so each must run at its stated moment.
 */
#include "brush/texture.h"

#include <algorithm>

#include "base/error_texts.h"
#include "base/last_error.h"
#include "brush/settings.h"
#include "engine/blend_modes.h"
#include "engine/picture.h"

namespace cvx::brush {
namespace {

bool isVisibleTexturize3(const LayerRecord& l) noexcept {
    return l.visible != 0 && l.blendMode == blend::kTexturize3;
}

} // namespace

bool createTexture(int32_t layer) noexcept {
    const LayerRecord* l = pictureLayerAt(layer);
    if (!l) return false;
    Buffer<uint8_t>& t = brushResources().texture;
    const std::size_t n = pictureArea();
    if (t.size() != n && !t.allocateUninitialised(n)) {
        setLastError(err::CreateTexture);
        return false;
    }
    const uint16_t* px = l->pixels.data();
    uint8_t* out = t.data();
    for (std::size_t i = 0; i < n; ++i, px += 4) {
        const uint32_t v = blend::lightness(px[0], px[1], px[2]) >> 8;
        // Black comes out as 4 and white, 255 after the shift, as 250.
        out[i] = static_cast<uint8_t>(std::clamp<uint32_t>(v, 4, 250));
    }
    return true;
}

void releaseTexture() noexcept {
    brushResources().texture.reset();
}

void releaseTextureBeforeOptions(int32_t layer) noexcept {
    const LayerRecord* l = layerAt(layer);
    // Has to run while the old blend mode is still stored. Visibility is not asked, so a hidden
    // Texturize3 layer frees the texture too.
    if (l && l->blendMode == blend::kTexturize3) releaseTexture();
}

void buildTextureAfterOptions(int32_t layer) noexcept {
    const LayerRecord* l = layerAt(layer);
    if (l && layer != pictureState().currentNumber && isVisibleTexturize3(*l)) createTexture(layer);
}

void updateTextureForSelection(int32_t layer) noexcept {
    const LayerRecord* next = layerAt(layer);
    // Freeing comes first: when both layers are Texturize3, the texture is then rebuilt from the
    // one being left.
    if (next && next->blendMode == blend::kTexturize3) releaseTexture();
    const LayerRecord* old = currentLayer();
    const int32_t oldNumber = pictureState().currentNumber;
    if (old && layer != oldNumber && isVisibleTexturize3(*old)) createTexture(oldNumber);
}

} // namespace cvx::brush
