// Undo history: rectangles of one layer and of the selection mask, kept within a memory
// budget. Published header of history/.
//
// The back buffer holds the current layer and the mask as they stood at the last save. A save
// stores the changed rectangle of the back buffer (the state before the change) as entry 1,
// the newest, and brings the back buffer up to date; undo and redo exchange one rectangle
// between an entry, the layer and the back buffer. Memory is counted in exact bytes: the back
// buffer while it is allocated plus every entry's pixel and mask copies (10 bytes a pixel).
#pragma once

#include <cstdint>

namespace cvx::history {

inline constexpr int32_t kMaxLevels = 500;
// Largest budget in megabytes whose kilobyte figure fits in int32.
inline constexpr int32_t kMaxBudgetMB = 2097151;

// Stores the changed rectangle as the newest entry. With no picture, or no current layer of
// the picture's size, nothing is stored and the text "SaveUndoBuf Excpt" is set; on a picture
// of width or height 0 nothing happens; when no entry fits, the history is emptied and the
// text is "SaveUndo no rgba".
void saveUndoBuffer() noexcept;
// Each returns 1 when it put a rectangle back, else 0 (and nothing changed).
int32_t undo() noexcept;
int32_t redo() noexcept;
int32_t canUndo() noexcept;
int32_t canRedo() noexcept;
// Frees every entry, empties the region and refreshes the back buffer from the current layer.
void clearUndo() noexcept;
// Clears the history and stores n limited to 0..500; returns the stored limit.
int32_t setUndoLevels(int32_t n) noexcept;
// mb > 0: a fixed budget (at most 2,097,151 MB); 0: automatic, three quarters of the free
// memory; negative: budget 0. Returns the budget in kilobytes.
int32_t setUndoMB(int32_t mb) noexcept;
// The automatic budget in kilobytes: three quarters of the larger of free physical memory
// and free swap, plus the memory already in use, truncated and at most INT32_MAX.
int32_t automaticBudgetKB(uint64_t freePhysicalBytes, uint64_t freeSwapBytes,
                          int64_t inUseBytes) noexcept;
int32_t totalUndoMemoryMB() noexcept;   // budget, whole megabytes
int32_t currentUndoMemoryMB() noexcept; // bytes in use, whole megabytes
// Copies layer 0..63 (only when it holds picture-sized pixels) and the selection mask into
// the back buffer.
void saveBackBuffer(int32_t layer) noexcept;
// The back buffer's pixel copy (the current layer as it was at the last save, RGBA64 with
// the picture's stride), or nullptr when there is none of picture size.
const uint16_t* backBufferPixels() noexcept;
// Widens the undo region by a box, limited to the picture.
void extendUndoRegion(int32_t x0, int32_t y0, int32_t x1, int32_t y1) noexcept;

// Picture lifecycle steps of history/ (picture/lifecycle.h runs them). allocateForPicture
// gives the back buffer its pixel and mask copies at the picture's size, as one unit (when
// the mask copy cannot be had the pixel copy is freed again and std::bad_alloc thrown), then
// empties the history; releaseForPicture frees the back buffer and every entry. The memory
// figure counts the back buffer exactly while it is allocated.
void allocateForPicture();
void releaseForPicture() noexcept;

// Figures for tests and tools: the byte counter, and the bytes actually held (back buffer
// plus every entry), which always agree.
int64_t bytesInUse() noexcept;
int64_t bytesHeld() noexcept;
int32_t entryCount() noexcept;

} // namespace cvx::history
