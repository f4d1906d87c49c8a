/*
 * Lays blocks of four-channel 16-bit pixels over others with a loop chosen once per block,
 * compiled for the blend mode and for mask or no mask. compositePicture splits the picture into
 * row bands and hands them to compositePixels, which limits opacity and mode, then takes the fast
 * Normal path or a table entry. The reference functions reach the per-pixel kernels through a
 * second table.
 */
#include "engine/compositing.h"

#include <utility>

#include "engine/compositing_fast.h"
#include "engine/compositing_kernels.h"
#include "engine/picture.h"
#include "engine/state.h"
#include "platform/threads/pool.h"

namespace cvx {
namespace {

using BlockFn = void (*)(const uint16_t*, uint16_t*, const uint16_t*, uint32_t, bool,
                         std::size_t) noexcept;

// M and Masked are fixed at compile time, so neither is looked up per pixel. Unmasked instances
// pass a null mask whatever the caller gave.
template <int32_t M, bool Masked>
void blockLoop(const uint16_t* src, uint16_t* dst, const uint16_t* mask, uint32_t k, bool keepAlpha,
               std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        kernels::overPixel<M>(src + i * 4, dst + i * 4, Masked ? mask + i * 4 : nullptr, k,
                              keepAlpha);
}

template <std::size_t... M> constexpr auto makeBlockTable(std::index_sequence<M...>) {
    struct Table {
        BlockFn plain[sizeof...(M)];
        BlockFn masked[sizeof...(M)];
    };
    // The pack expands in ascending order, so entry i is the loop for mode i, and the table grows
    // with kModeCount.
    return Table{{&blockLoop<M, false>...}, {&blockLoop<M, true>...}};
}

constexpr auto kBlock = makeBlockTable(std::make_index_sequence<blend::kModeCount>{});

using PixelFn = void (*)(const uint16_t*, uint16_t*, const uint16_t*, uint32_t, bool) noexcept;
using OpaqueFn = void (*)(const uint16_t*, const uint16_t*, uint32_t, bool, uint32_t*) noexcept;

template <std::size_t... M> constexpr auto makePixelTable(std::index_sequence<M...>) {
    struct Table {
        PixelFn over[sizeof...(M)];
        OpaqueFn opaque[sizeof...(M)];
    };
    return Table{{&kernels::overPixel<M>...}, {&kernels::overOpaque<M>...}};
}

constexpr auto kPixel = makePixelTable(std::make_index_sequence<blend::kModeCount>{});

} // namespace

void compositePixels(const uint16_t* src, uint16_t* dst, const uint16_t* mask, int32_t mode,
                     int32_t maskMode, uint32_t opacity, bool keepAlpha,
                     std::size_t count) noexcept {
    if (!src || !dst || count == 0) return;
    const uint32_t k = blend::clampedOpacity(opacity);
    const bool masked = maskMode == blend::kLayerMask && mask;
    // Has to come before the table lookup, which has no bounds check of its own: mode -1 becomes
    // 0.
    mode = blend::normalisedMode(mode);
    if (mode == 0 && !masked) {
        fast::normalOver(src, dst, k, keepAlpha, count);
        return;
    }
    (masked ? kBlock.masked : kBlock.plain)[mode](src, dst, mask, k, keepAlpha, count);
}

// src and dst must be real blocks of at least width x height pixels, since the bands pass on
// offset pointers.
void compositePicture(const uint16_t* src, uint16_t* dst, const uint16_t* mask, int32_t mode,
                      int32_t maskMode, uint32_t opacity, bool keepAlpha) noexcept {
    const PictureState& p = state().picture;
    if (p.width <= 0 || p.height <= 0) return;
    // Rows in bands across the worker pool: every pixel depends on its own inputs alone.
    const std::size_t w = static_cast<std::size_t>(p.width);
    platform::threads::parallelRows(p.height, 32, [&](int64_t y0, int64_t y1) noexcept {
        // Counted in channels, not pixels: with a width of 100, row 32 starts at 32 * 100 * 4 =
        // 12800. A null mask is passed on without the offset, so that it stays null.
        const std::size_t at = static_cast<std::size_t>(y0) * w * 4;
        compositePixels(src + at, dst + at, mask ? mask + at : nullptr, mode, maskMode, opacity,
                        keepAlpha, static_cast<std::size_t>(y1 - y0) * w);
    });
}

namespace reference {

// There is no maskMode here: m goes to the kernel as given. Normal also runs through the kernel,
// not the fast path.
void compositePixel(int32_t mode, const uint16_t s[4], uint16_t d[4], const uint16_t* m,
                    uint32_t opacity, bool keepAlpha) noexcept {
    kPixel.over[blend::normalisedMode(mode)](s, d, m, blend::clampedOpacity(opacity), keepAlpha);
}

void compositeOverOpaque(int32_t mode, const uint16_t s[4], const uint16_t* m, uint32_t opacity,
                         bool opaqueTexturize3, uint32_t r[3]) noexcept {
    kPixel.opaque[blend::normalisedMode(mode)](s, m, blend::clampedOpacity(opacity),
                                               opaqueTexturize3, r);
}

} // namespace reference

} // namespace cvx
