#include "engine/hooks.h"

#include "engine/state.h"
#include "history/history.h"

namespace cvx::hooks {

void resetHistory() {
    history::resetForPicture();
}

void buildRandomTables() {
    // Filled in by the brush settings, which own the random byte tables.
}

void releaseRandomTables() noexcept {
    state().brush.randArray255.reset();
    state().brush.randArray254.reset();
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
    if (state().layers.slots[layer].blendMode == 19) state().brushResources.texture.reset();
}

void textureAfterOptions(int32_t) noexcept {
    // Filled in by the brush resources, which build the paper texture from a layer.
}

} // namespace cvx::hooks
