// Steps that the picture lifecycle and layer selection take in other subsystems. Each is
// one named call so the subsystem that owns the work fills it in at one place.
#pragma once

#include <cstdint>

namespace cvx::hooks {

// After the picture buffers exist: empty the undo history and set its memory figure.
void resetHistory();
// Builds the brush's random byte tables for the new picture.
void buildRandomTables();
// Frees the random byte tables.
void releaseRandomTables() noexcept;
// Frees every undo entry's buffers and recounts the history's memory figure.
void releaseHistoryEntries() noexcept;
// Before `layer` becomes current: free or rebuild the paper texture as the layers' modes ask.
void updateTextureForSelection(int32_t layer) noexcept;
// After `layer` became current: copy it into the history back buffer.
void saveUndoBackBuffer(int32_t layer) noexcept;
// Before a layer's options change: a Texturize3 layer gives up the paper texture it owns.
void textureBeforeOptions(int32_t layer) noexcept;
// After a layer's options changed: a visible Texturize3 layer that is not current builds
// the paper texture from its pixels.
void textureAfterOptions(int32_t layer) noexcept;
// Before a dab paints: widen the undo region by the dab's box (right and bottom exclusive;
// the history limits them to the picture).
void extendUndoRegion(int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept;

} // namespace cvx::hooks
