#include "brush/texture.h"

#include "brush/settings.h"
#include "engine/blend_modes.h"
#include "engine/picture.h"

namespace cvx::brush {

void releaseTexture() noexcept {
    brushResources().texture.reset();
}

void releaseTextureBeforeOptions(int32_t layer) noexcept {
    const LayerRecord* l = layerAt(layer);
    if (l && l->blendMode == blend::kTexturize3) releaseTexture();
}

} // namespace cvx::brush
