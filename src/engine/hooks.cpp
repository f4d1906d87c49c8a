#include "engine/hooks.h"

#include "brush/settings.h"
#include "brush/texture.h"
#include "engine/blend_modes.h"
#include "engine/state.h"
#include "history/history.h"

namespace cvx::hooks {

void resetHistory() {
    history::resetForPicture();
}

void buildRandomTables() {
    brush::preparePictureBuffers();
}

void releaseRandomTables() noexcept {
    brush::releaseRandomTables();
}

void releaseHistoryEntries() noexcept {
    history::releaseEntries();
}

void updateTextureForSelection(int32_t) noexcept {
    // Filled in by the brush resources, which own the paper texture.
}

void saveUndoBackBuffer(int32_t layer) noexcept {
    history::saveBackBuffer(layer);
}

void textureBeforeOptions(int32_t layer) noexcept {
    // A layer that was Texturize3 drops the texture built from it.
    if (layer < 0 || layer >= kLayerSlots) return;
    if (state().layers.slots[layer].blendMode == blend::kTexturize3) brush::releaseTexture();
}

void textureAfterOptions(int32_t) noexcept {
    // Filled in by the brush resources, which build the paper texture from a layer.
}

void extendUndoRegion(int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept {
    history::extendUndoRegion(left, top, right, bottom);
}

} // namespace cvx::hooks
