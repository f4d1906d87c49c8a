// A layer's pixel block together with its coverage map: one entry per row and 256-column
// segment telling whether the segment's alpha is all 0, all 65535, anything else, or not yet
// known. The render reads the entries instead of the pixels.
//
// The map is kept right by construction: every mutable access to the block (the non-const
// `data()` and `operator[]`, allocate, reset, assignment, move) marks the whole map stale in
// O(1). Writers that know what they change use `writeRows` or `writeRect`, which mark only the
// entries of those rows or that rectangle. Stale entries are recomputed lazily by the render
// (`refreshCoverage` below), never by a writer. A pointer from a mutable access must not be
// kept past the call that took it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/alloc.h"

namespace cvx {

enum class Coverage : uint8_t { clear = 0, opaque = 1, mixed = 2, stale = 3 };

class CoverageMap {
  public:
    static constexpr int32_t kColumns = 256;

    // Whether the map has entries for a block of width x height pixels.
    bool fits(int32_t width, int32_t height) const noexcept {
        return e_ && width == w_ && height == h_;
    }
    // Sizes the map for width x height pixels, every entry stale. False when the entries
    // cannot be had (the map is then empty and every lookup says stale).
    bool resetFor(int32_t width, int32_t height) noexcept {
        const int32_t per = (std::max(width, 0) + kColumns - 1) / kColumns;
        const std::size_t n =
            static_cast<std::size_t>(per) * static_cast<std::size_t>(std::max(height, 0));
        if (!(e_ && e_.size() == n && n)) {
            w_ = h_ = per_ = 0;
            if (n == 0 || !e_.allocateUninitialised(n)) {
                e_.reset();
                return false;
            }
        }
        w_ = width;
        h_ = height;
        per_ = per;
        std::fill_n(e_.data(), n, static_cast<uint8_t>(Coverage::stale));
        return true;
    }
    void fill(Coverage c) noexcept {
        if (e_) std::fill_n(e_.data(), e_.size(), static_cast<uint8_t>(c));
    }
    void clear() noexcept {
        e_.reset();
        w_ = h_ = per_ = 0;
    }

    int32_t width() const noexcept { return w_; }
    int32_t height() const noexcept { return h_; }
    int32_t segmentsPerRow() const noexcept { return per_; }
    Coverage at(int64_t row, int64_t seg) const noexcept {
        return static_cast<Coverage>(e_[static_cast<std::size_t>(row * per_ + seg)]);
    }
    void set(int64_t row, int64_t seg, Coverage c) noexcept {
        e_[static_cast<std::size_t>(row * per_ + seg)] = static_cast<uint8_t>(c);
    }

    // Marks the entries of rows y0..y1-1, columns x0..x1-1 stale (clipped to the map).
    void markRect(int64_t x0, int64_t y0, int64_t x1, int64_t y1) noexcept {
        if (!e_) return;
        x0 = std::max<int64_t>(x0, 0);
        y0 = std::max<int64_t>(y0, 0);
        x1 = std::min<int64_t>(x1, w_);
        y1 = std::min<int64_t>(y1, h_);
        if (x0 >= x1 || y0 >= y1) return;
        const int64_t s0 = x0 / kColumns, s1 = (x1 - 1) / kColumns + 1;
        for (int64_t y = y0; y < y1; ++y)
            std::fill(e_.data() + y * per_ + s0, e_.data() + y * per_ + s1,
                      static_cast<uint8_t>(Coverage::stale));
    }

  private:
    Buffer<uint8_t> e_;
    int32_t w_ = 0, h_ = 0, per_ = 0;
};

// The pixel block of a layer (RGBA64 values) with its coverage map; the interface of
// Buffer<uint16_t>, so the block is used as before.
class LayerPixels {
  public:
    LayerPixels() noexcept = default;
    LayerPixels(const LayerPixels&) = delete;
    LayerPixels& operator=(const LayerPixels&) = delete;
    // The map moves with the block; the moved-from side is empty.
    LayerPixels(LayerPixels&& o) noexcept
        : b_(std::move(o.b_)), map_(std::move(o.map_)), stale_(o.stale_.load(kOrder)) {
        o.stale_.store(true, kOrder);
    }
    LayerPixels& operator=(LayerPixels&& o) noexcept {
        if (this != &o) {
            b_ = std::move(o.b_);
            map_ = std::move(o.map_);
            stale_.store(o.stale_.load(kOrder), kOrder);
            o.stale_.store(true, kOrder);
        }
        return *this;
    }
    // Takes a block made elsewhere (a transform's result): its coverage is unknown.
    LayerPixels& operator=(Buffer<uint16_t>&& block) noexcept {
        b_ = std::move(block);
        markAllStale();
        return *this;
    }

    bool allocate(std::size_t count) noexcept { return (markAllStale(), b_.allocate(count)); }
    bool allocateUninitialised(std::size_t count) noexcept {
        return (markAllStale(), b_.allocateUninitialised(count));
    }
    bool allocateFilled(std::size_t count, unsigned char byte) noexcept {
        return (markAllStale(), b_.allocateFilled(count, byte));
    }
    void allocateOrThrow(std::size_t count) {
        markAllStale();
        b_.allocateOrThrow(count);
    }
    void allocateFilledOrThrow(std::size_t count, unsigned char byte) {
        markAllStale();
        b_.allocateFilledOrThrow(count, byte);
    }
    void reset() noexcept {
        markAllStale();
        b_.reset();
    }

    // Mutable access: the whole map goes stale.
    uint16_t* data() noexcept {
        markAllStale();
        return b_.data();
    }
    uint16_t& operator[](std::size_t i) noexcept {
        markAllStale();
        return b_[i];
    }
    const uint16_t* data() const noexcept { return b_.data(); }
    const uint16_t& operator[](std::size_t i) const noexcept { return b_[i]; }
    std::size_t size() const noexcept { return b_.size(); }
    std::size_t bytes() const noexcept { return b_.bytes(); }
    bool empty() const noexcept { return b_.empty(); }
    explicit operator bool() const noexcept { return static_cast<bool>(b_); }

    // Mutable access for a writer that changes only rows y0..y1-1 (or only the rectangle
    // x0..x1-1 of them): only those entries go stale. Writers on several threads may each
    // mark their own rows.
    uint16_t* writeRows(int64_t y0, int64_t y1) noexcept {
        if (!stale_.load(kOrder)) map_.markRect(0, y0, map_.width(), y1);
        return b_.data();
    }
    uint16_t* writeRect(int64_t x0, int64_t y0, int64_t x1, int64_t y1) noexcept {
        if (!stale_.load(kOrder)) map_.markRect(x0, y0, x1, y1);
        return b_.data();
    }
    // Read access for code that holds the layer mutably but only reads.
    const uint16_t* read() const noexcept { return b_.data(); }

    void markAllStale() noexcept { stale_.store(true, kOrder); }
    bool wholeMapStale() const noexcept { return stale_.load(kOrder); }

    // For the render alone, before its parallel part: makes the map fit width x height with
    // every entry stale when it was marked stale as a whole or has another size. False when
    // the map cannot be had (the render then reads the pixels).
    // The map is a cache of what the pixels say, so a read-only holder may bring it up to date.
    bool prepareCoverage(int32_t width, int32_t height) const noexcept {
        if (!b_) return false;
        if (stale_.load(kOrder) || !map_.fits(width, height)) {
            if (!map_.resetFor(width, height)) return false;
            stale_.store(false, kOrder);
        }
        return true;
    }
    // For a writer that has just made every pixel of a width x height block transparent:
    // the map says so at once instead of going stale.
    void markAllClear(int32_t width, int32_t height) noexcept {
        stale_.store(true, kOrder);
        if (!b_ || (!map_.fits(width, height) && !map_.resetFor(width, height))) return;
        map_.fill(Coverage::clear);
        stale_.store(false, kOrder);
    }

    // The map, for the render (which recomputes stale entries of its own rows) and tests.
    CoverageMap& coverage() const noexcept { return map_; }

  private:
    static constexpr std::memory_order kOrder = std::memory_order_relaxed;
    Buffer<uint16_t> b_;
    mutable CoverageMap map_;
    // Set by every whole-block mutable access. Atomic because bands of a parallel loop may
    // take the block's pointer at once.
    mutable std::atomic<bool> stale_{true};
};

} // namespace cvx
