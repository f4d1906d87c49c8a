// Exports: undo history.
#include "api/guard.h"
#include "base/error_texts.h"
#include "corvex/corvex.h"
#include "history/history.h"

using namespace cvx;

extern "C" {

// Exposes the undo history as plain C calls, with the snapshots and limits kept by the history
// code. Saving and clearing are guarded, so a throw there leaves an error text instead of crossing
// the C boundary; as both return nothing, that text is the only sign.
void CVX_SaveUndoBuffer(void) noexcept {
    guarded(err::SaveUndoBuffer, [] { history::saveUndoBuffer(); });
}
int32_t CVX_Undo(void) noexcept {
    return history::undo();
}
int32_t CVX_Redo(void) noexcept {
    return history::redo();
}
int32_t CVX_CanUndo(void) noexcept {
    return history::canUndo();
}
int32_t CVX_CanRedo(void) noexcept {
    return history::canRedo();
}
void CVX_ClearUndo(void) noexcept {
    guarded(err::ClearUndo, [] { history::clearUndo(); });
}
int32_t CVX_SetUndoLevels(int32_t levels) noexcept {
    return history::setUndoLevels(levels);
}
int32_t CVX_SetUndoMB(int32_t mb) noexcept {
    return history::setUndoMB(mb);
}
// The figure is in megabytes, the same unit that CVX_SetUndoMB takes.
int32_t CVX_GetTotalUndoMemory(void) noexcept {
    return history::totalUndoMemoryMB();
}
int32_t CVX_GetCurrentUndoMemory(void) noexcept {
    return history::currentUndoMemoryMB();
}
void CVX_SaveUndoBackBuffer(int32_t layer) noexcept {
    history::saveBackBuffer(layer);
}

} // extern "C"
