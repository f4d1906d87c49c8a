#include "engine/hooks.h"

#include "brush/settings.h"
#include "engine/state.h"

namespace cvx::hooks {

void resetHistory() {
    // The undo history itself arrives with the history subsystem; the memory figure
    // counts the back buffer: 8 bytes of pixels and 2 of mask per picture pixel.
    PictureState& p = state().picture;
    state().history.memoryInUse =
        static_cast<int64_t>(p.width) * static_cast<int64_t>(p.height) * 10 / 1024;
}

void buildRandomTables() {
    brush::preparePictureBuffers();
}

void releaseRandomTables() noexcept {
    brush::releaseRandomTables();
}

void releaseHistoryEntries() noexcept {
    // Filled in by the history subsystem, which owns the undo entries.
}

void updateTextureForSelection(int32_t) noexcept {
    // Filled in by the brush resources, which own the paper texture.
}

void saveUndoBackBuffer(int32_t) noexcept {
    // Filled in by the history subsystem, which owns the back buffer's contents.
}

void extendUndoRegion(int32_t, int32_t, int32_t, int32_t) noexcept {
    // Filled in by the history subsystem, which owns the undo region.
}

} // namespace cvx::hooks
