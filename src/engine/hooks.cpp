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

} // namespace cvx::hooks
