#include "history/history.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "base/error_texts.h"
#include "base/last_error.h"
#include "engine/picture.h"
#include "engine/state.h"
#include "platform/imaging/image.h"
#include "platform/imaging/imaging.h"
#include "platform/sysinfo/meminfo.h"

namespace cvx::history {
namespace {

using platform::ConstImageView;
using platform::ImageView;

constexpr int32_t kPixelBytes = 8; // RGBA64
constexpr int32_t kMaskBytes = 2;
constexpr int64_t kBytesPerPixel = kPixelBytes + kMaskBytes;
constexpr int64_t kMaxKB = INT32_MAX;

HistoryState& historyState() noexcept {
    return state().history;
}

UndoEntry& slot(int32_t k) noexcept {
    return historyState().slots[static_cast<std::size_t>(k - 1)];
}

// Places src with its top-left corner at (x, y) of dst: the imaging overlay with flag 0 and
// full opacity, a row copy. The callers keep the rectangle inside dst.
void placeRect(const ImageView& dst, const ConstImageView& src, int32_t x, int32_t y) noexcept {
    platform::imaging::overlayImage(dst, src, x, y, 1.0, platform::imaging::kOverlayReplace);
}

// A picture-sized buffer of 8-byte pixels or 2-byte mask values as an image.
template <class T> ImageView pictureView(Buffer<T>& b, int32_t bpp) noexcept {
    const PictureState& p = state().picture;
    return {reinterpret_cast<uint8_t*>(b.data()), p.width, p.height, bpp,
            static_cast<std::ptrdiff_t>(p.width) * bpp};
}

// A picture-sized layer block as an image, for reading.
ConstImageView pictureView(const LayerPixels& b) noexcept {
    const PictureState& p = state().picture;
    return {reinterpret_cast<const uint8_t*>(b.data()), p.width, p.height, kPixelBytes,
            static_cast<std::ptrdiff_t>(p.width) * kPixelBytes};
}

// A picture-sized layer block as an image for writing the rectangle of `e` alone, so only
// that part of the block's coverage goes stale.
ImageView entryTargetView(LayerPixels& b, const UndoEntry& e) noexcept {
    const PictureState& p = state().picture;
    return {
        reinterpret_cast<uint8_t*>(b.writeRect(e.x0, e.y0, int64_t{e.x1} + 1, int64_t{e.y1} + 1)),
        p.width, p.height, kPixelBytes, static_cast<std::ptrdiff_t>(p.width) * kPixelBytes};
}

// The rectangle of an entry inside a picture-sized image (writable or read-only).
template <class View> View subView(const View& whole, const UndoEntry& e) noexcept {
    return {whole.pixels + e.y0 * whole.stride +
                static_cast<std::ptrdiff_t>(e.x0) * whole.bytesPerPixel,
            e.x1 - e.x0 + 1, e.y1 - e.y0 + 1, whole.bytesPerPixel, whole.stride};
}

// An entry's own copy, rows packed.
ImageView entryView(Buffer<uint16_t>& b, const UndoEntry& e, int32_t bpp) noexcept {
    const int32_t w = e.x1 - e.x0 + 1;
    return {reinterpret_cast<uint8_t*>(b.data()), w, e.y1 - e.y0 + 1, bpp,
            static_cast<std::ptrdiff_t>(w) * bpp};
}

// The rectangle of `whole` into the entry's copy.
void copyOut(Buffer<uint16_t>& copy, const UndoEntry& e, const ImageView& whole) noexcept {
    placeRect(entryView(copy, e, whole.bytesPerPixel), subView(whole, e), 0, 0);
}

// The entry's copy into `whole` at the entry's place.
void copyIn(const ImageView& whole, Buffer<uint16_t>& copy, const UndoEntry& e) noexcept {
    placeRect(whole, entryView(copy, e, whole.bytesPerPixel), e.x0, e.y0);
}

// The back buffer's rectangle of `e` (the state before the change) into the entry's copies,
// then the layer's and the mask's rectangle into the back buffer, which is current again.
void exchangeWithBackBuffer(UndoEntry& e, LayerRecord& layer) noexcept {
    HistoryState& h = historyState();
    const ImageView backPixels = pictureView(h.backPixels, kPixelBytes);
    const ImageView backMask = pictureView(h.backMask, kMaskBytes);
    copyOut(e.pixels, e, backPixels);
    copyOut(e.mask, e, backMask);
    placeRect(backPixels, subView(pictureView(std::as_const(layer.pixels)), e), e.x0, e.y0);
    placeRect(backMask, subView(pictureView(state().selection.mask, kMaskBytes), e), e.x0, e.y0);
}

int64_t entryBytes(const UndoEntry& e) noexcept {
    return static_cast<int64_t>(e.pixels.bytes() + e.mask.bytes());
}

int64_t backBufferBytes() noexcept {
    return static_cast<int64_t>(historyState().backPixels.bytes() +
                                historyState().backMask.bytes());
}

// Copies a save has freed, kept while that save runs so that its new entry can take them
// when the size fits instead of allocating (and faulting in) fresh pages. They are counted
// nowhere: freeing took them out of the figures, and the new entry counts them again.
struct Spare {
    Buffer<uint16_t> pixels, mask;
};

void freeEntry(UndoEntry& e, Spare* spare = nullptr) noexcept {
    HistoryState& h = historyState();
    h.memoryInUse = std::max<int64_t>(0, h.memoryInUse - entryBytes(e));
    if (spare && e.pixels && e.mask) {
        spare->pixels = std::move(e.pixels);
        spare->mask = std::move(e.mask);
    }
    e = UndoEntry{};
}

void emptyRegion() noexcept {
    const PictureState& p = state().picture;
    historyState().region = {p.width - 1, p.height - 1, 0, 0};
}

// Back buffer and selection mask exist at the picture's size.
bool pictureBuffersReady() noexcept {
    const EngineState& s = state();
    const std::size_t n = pictureArea();
    return s.history.backPixels.size() == n * 4 && s.history.backMask.size() == n &&
           s.selection.mask.size() == n && n > 0;
}

// The automatic budget from the system's free memory as it is now.
int32_t automaticBudgetNow(int64_t inUseBytes) noexcept {
    platform::sysinfo::MemoryStatus m;
    platform::sysinfo::readMemoryStatus(m);
    return automaticBudgetKB(m.availablePhysical, m.freeSwap, inUseBytes);
}

// Drops every entry that could still be redone and moves the rest up to slot 1.
void dropRedoEntries(Spare& spare) noexcept {
    HistoryState& h = historyState();
    const int32_t d = std::min(h.redoDepth, h.entries);
    h.redoDepth = 0;
    if (d <= 0) return;
    for (int32_t k = 1; k <= d; ++k)
        freeEntry(slot(k), &spare);
    std::move(h.slots.begin() + d, h.slots.begin() + h.entries, h.slots.begin());
    for (int32_t k = h.entries - d + 1; k <= h.entries; ++k)
        slot(k) = UndoEntry{};
    h.entries -= d;
}

// Evicts from the oldest slot until a new entry of w x h pixels fits below the budget, and
// allocates its two copies. The copies are one unit: unless both exist neither is kept.
// Returns false, with every slot freed, when no entry could be had. Slots above the held
// entries are empty, so their turns of the eviction are one attempt before the first frees.
bool allocateEntry(int32_t w, int32_t h, UndoEntry& out, Spare& spare) noexcept {
    HistoryState& hs = historyState();
    const int64_t cost = kBytesPerPixel * w * h;
    const int64_t budget = static_cast<int64_t>(hs.budgetKB) * 1024;
    if (hs.levelLimit < 1) return false;
    // Before freeing anything, the oldest slot must be empty for the entries to move down.
    bool tryBeforeFreeing = hs.entries < hs.levelLimit;
    // Once an allocation has failed, evicted copies go back to the system rather than into
    // the spare: the memory is short, and the next attempt allocates afresh.
    bool allocationFailed = false;
    for (;;) {
        if (!tryBeforeFreeing) {
            if (hs.entries == 0) return false;
            freeEntry(slot(hs.entries), allocationFailed ? nullptr : &spare);
            --hs.entries;
        }
        tryBeforeFreeing = false;
        if (hs.memoryInUse + cost >= budget) continue;
        UndoEntry e;
        if (spare.pixels.size() == area(w, h) * 4 && spare.mask.size() == area(w, h)) {
            // Every value of the copies is written before the entry is used.
            e.pixels = std::move(spare.pixels);
            e.mask = std::move(spare.mask);
            out = std::move(e);
            return true;
        }
        spare = Spare{}; // of another size: gone before the new copies come
        allocationFailed = !e.pixels.allocateUninitialised(area(w, h) * 4) ||
                           !e.mask.allocateUninitialised(area(w, h));
        if (allocationFailed) continue;
        out = std::move(e);
        return true;
    }
}

// Whether the entry the next undo would take (slot redoDepth + 1) lies within the level limit.
bool nextUndoWithinLimit(const HistoryState& h) noexcept {
    return static_cast<uint32_t>(h.redoDepth) < static_cast<uint32_t>(h.levelLimit);
}

// Puts an entry back: its rectangle goes into its layer and the mask, the back buffer's
// rectangle into the entry, and the new layer state into the back buffer. Refused (false,
// nothing changed) when the entry's layer no longer holds picture-sized pixels.
bool applyEntry(UndoEntry& e) noexcept {
    if (!e.held() || !e.mask || !pictureBuffersReady()) return false;
    const PictureState& p = state().picture;
    if (e.x0 < 0 || e.y0 < 0 || e.x1 >= p.width || e.y1 >= p.height || e.x0 > e.x1 || e.y0 > e.y1)
        return false;
    LayerRecord* target = pictureLayerAt(e.layer);
    if (!target) return false;
    if (p.current != target || p.currentNumber != e.layer) setLayer(e.layer);
    if (currentPictureLayer() != target) return false;

    copyIn(entryTargetView(target->pixels, e), e.pixels, e);
    copyIn(pictureView(state().selection.mask, kMaskBytes), e.mask, e);
    exchangeWithBackBuffer(e, *target);
    return true;
}

} // namespace

void saveUndoBuffer() noexcept {
    EngineState& s = state();
    HistoryState& h = s.history;
    const PictureState& p = s.picture;
    if (p.exists && (p.width == 0 || p.height == 0)) return;
    LayerRecord* layer = p.exists ? currentPictureLayer() : nullptr;
    if (!layer || !pictureBuffersReady()) {
        // Nothing to take the rectangle from: history, region and back buffer stay.
        setLastError(err::SaveUndoBuffer);
        return;
    }

    Spare spare;
    dropRedoEntries(spare);

    UndoRegion r = h.region;
    if (r.x0 >= r.x1 || r.y0 >= r.y1 || r.x0 < 0 || r.y0 < 0 || r.x1 >= p.width || r.y1 >= p.height)
        r = {0, 0, p.width - 1, p.height - 1};
    const int32_t w = r.x1 - r.x0 + 1, ht = r.y1 - r.y0 + 1;

    if (h.automaticBudget) h.budgetKB = automaticBudgetNow(h.memoryInUse);

    UndoEntry e;
    if (!allocateEntry(w, ht, e, spare)) {
        // The history is empty now; region and back buffer stay, so the next save that
        // succeeds covers this change too.
        setLastError(err::SaveUndoNoRGBA);
        return;
    }

    // Every entry moves one slot older; the eviction left the oldest slot empty.
    std::move_backward(h.slots.begin(), h.slots.begin() + h.entries,
                       h.slots.begin() + h.entries + 1);
    ++h.entries;
    e.x0 = r.x0;
    e.y0 = r.y0;
    e.x1 = r.x1;
    e.y1 = r.y1;
    e.layer = p.currentNumber;
    UndoEntry& newest = slot(1);
    newest = std::move(e);
    h.memoryInUse += entryBytes(newest);
    exchangeWithBackBuffer(newest, *layer);
    emptyRegion();
}

int32_t undo() noexcept {
    HistoryState& h = historyState();
    if (!pictureExists()) return 0;
    if (!nextUndoWithinLimit(h)) return 0;
    if (!applyEntry(slot(h.redoDepth + 1))) return 0;
    ++h.redoDepth;
    return 1;
}

int32_t redo() noexcept {
    HistoryState& h = historyState();
    if (h.redoDepth <= 0 || !pictureExists()) return 0;
    if (!applyEntry(slot(h.redoDepth))) return 0;
    --h.redoDepth;
    return 1;
}

int32_t canUndo() noexcept {
    const HistoryState& h = historyState();
    if (!nextUndoWithinLimit(h)) return 0;
    return slot(h.redoDepth + 1).held() ? 1 : 0;
}

int32_t canRedo() noexcept {
    return historyState().redoDepth != 0 ? 1 : 0;
}

void clearUndo() noexcept {
    HistoryState& h = historyState();
    emptyRegion();
    h.redoDepth = 0;
    for (UndoEntry& e : h.slots)
        e = UndoEntry{};
    h.entries = 0;
    h.memoryInUse = backBufferBytes();
    saveBackBuffer(state().picture.currentNumber);
}

int32_t setUndoLevels(int32_t n) noexcept {
    clearUndo();
    historyState().levelLimit = std::clamp(n, 0, kMaxLevels);
    return historyState().levelLimit;
}

int32_t setUndoMB(int32_t mb) noexcept {
    HistoryState& h = historyState();
    h.automaticBudget = mb == 0;
    if (mb == 0)
        h.budgetKB = automaticBudgetNow(0);
    else
        h.budgetKB = mb < 0 ? 0 : std::min(mb, kMaxBudgetMB) * 1024;
    return h.budgetKB;
}

int32_t automaticBudgetKB(uint64_t freePhysicalBytes, uint64_t freeSwapBytes,
                          int64_t inUseBytes) noexcept {
    const uint64_t freeKB = std::max(freePhysicalBytes, freeSwapBytes) / 1024;
    const uint64_t inUseKB = static_cast<uint64_t>(std::max<int64_t>(inUseBytes, 0)) / 1024;
    const uint64_t kb = freeKB / 4 * 3 + freeKB % 4 * 3 / 4 + inUseKB;
    return static_cast<int32_t>(std::min<uint64_t>(kb, kMaxKB));
}

int32_t totalUndoMemoryMB() noexcept {
    return historyState().budgetKB / 1024;
}

int32_t currentUndoMemoryMB() noexcept {
    return static_cast<int32_t>(historyState().memoryInUse / (1024 * 1024));
}

void saveBackBuffer(int32_t layer) noexcept {
    EngineState& s = state();
    HistoryState& h = s.history;
    const LayerRecord* l = layerAt(layer);
    if (!l) return;
    if (h.backPixels && l->hasPixels() && isPictureSized(*l) &&
        h.backPixels.size() == l->pixels.size())
        std::memcpy(h.backPixels.data(), l->pixels.data(), h.backPixels.bytes());
    if (h.backMask && s.selection.mask && h.backMask.size() == s.selection.mask.size())
        std::memcpy(h.backMask.data(), s.selection.mask.data(), h.backMask.bytes());
}

const uint16_t* backBufferPixels() noexcept {
    const Buffer<uint16_t>& b = historyState().backPixels;
    return (!b.empty() && pictureArea() != 0 && b.size() == pictureArea() * 4) ? b.data() : nullptr;
}

void extendUndoRegion(int32_t x0, int32_t y0, int32_t x1, int32_t y1) noexcept {
    const PictureState& p = state().picture;
    UndoRegion& r = historyState().region;
    r.x0 = std::min(r.x0, std::max(x0, 0));
    r.y0 = std::min(r.y0, std::max(y0, 0));
    r.x1 = std::max(r.x1, std::min(x1, p.width - 1));
    r.y1 = std::max(r.y1, std::min(y1, p.height - 1));
}

void allocateForPicture() {
    HistoryState& h = historyState();
    const std::size_t pixels = pictureArea();
    h.backPixels.allocateOrThrow(pixels * 4);
    if (!h.backMask.allocate(pixels)) {
        h.backPixels.reset();
        throw std::bad_alloc();
    }
    clearUndo();
}

void releaseForPicture() noexcept {
    HistoryState& h = historyState();
    h.backPixels.reset();
    h.backMask.reset();
    clearUndo();
}

int64_t bytesInUse() noexcept {
    return historyState().memoryInUse;
}

int64_t bytesHeld() noexcept {
    int64_t n = backBufferBytes();
    for (const UndoEntry& e : historyState().slots)
        n += entryBytes(e);
    return n;
}

int32_t entryCount() noexcept {
    int32_t n = 0;
    for (const UndoEntry& e : historyState().slots)
        n += e.held() ? 1 : 0;
    return n;
}

} // namespace cvx::history
