// The pipelines the effect rows share: where a row's call reads and writes, and how its
// result goes back into the current layer (weighted by the selection; the alpha lock kept).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "imageops/effects/arguments.h"
#include "imageops/effects/operations.h"
#include "platform/imaging/image.h"

namespace cvx::imageops::effects {

// One call of an effect row: its values, operations and buffers, and the temporaries it
// allocates (all freed when the context ends, also after a failure).
class Context {
  public:
    Context(const EffectArgs& args, const Operations& ops, platform::ImageView s32,
            platform::ImageView d32) noexcept
        : a(args), op(ops), s32(s32), d32(d32) {}

    const EffectArgs& a;
    const Operations& op;
    platform::ImageView s32, d32;

    // A picture-sized plane (1 byte a pixel, zeroed); an empty view when memory runs out.
    platform::ImageView plane() noexcept;
    // A zeroed temporary image of any size; an empty view for a side below 1 or when memory
    // runs out.
    platform::ImageView image(int32_t width, int32_t height, int32_t bytesPerPixel) noexcept;

    // Reload: S32 becomes the current layer at 8 bits.
    void reload() noexcept;
    // Write 32 / write 24 of a buffer: the weighted load into the current layer.
    void write32(const platform::ImageView& buffer) noexcept;
    void write24(const platform::ImageView& buffer) noexcept;
    // Allocate and fill S24, allocate D24 (each under its own failure text); the view, empty
    // when it cannot be had.
    platform::ImageView allocSrc24() noexcept;
    // S24 and D24 allocated as allocSrc24 and allocDst24 do, but neither filled nor zeroed:
    // the caller writes every row (S24 with fillSrc24) before reading it.
    platform::ImageView allocSrc24Unfilled() noexcept;
    platform::ImageView allocDst24Unfilled() noexcept;
    // Rows y0..y1 (exclusive) of S24 from the current layer, as allocSrc24 fills them.
    void fillSrc24(const platform::ImageView& s24, int32_t y0, int32_t y1) noexcept;
    // Rows y0..y1 (exclusive) of write 24 of a buffer.
    void write24Rows(const platform::ImageView& buffer, int32_t y0, int32_t y1) noexcept;

    platform::ImageView allocDst24() noexcept;
    // Gray to 24 of a plane: the plane into the three colour channels of D24, then write 24.
    void grayTo24(const platform::ImageView& plane) noexcept;

  private:
    std::vector<platform::OwnedImage> temporaries_;
};

using View = platform::ImageView;
using Const = platform::ConstImageView;

// 1. Direct: the call reads S32 as it is and writes D32; then write 32 of D32.
template <class Call> void direct(Context& c, Call call) {
    if (call(Const(c.s32), c.d32)) c.write32(c.d32);
}
// 2. Layer: reload, the call changes S32 in place; then write 32 of S32.
template <class Call> void layer(Context& c, Call call) {
    c.reload();
    if (call(c.s32)) c.write32(c.s32);
}
// 2'. Layer with the result in D32.
template <class Call> void layerToDst(Context& c, Call call) {
    c.reload();
    if (call(Const(c.s32), c.d32)) c.write32(c.d32);
}
// 3. Colour 24: S24 from the layer, changed in place; then write 24 of S24.
template <class Call> void colour24(Context& c, Call call) {
    const View s24 = c.allocSrc24();
    if (!s24.pixels) return;
    if (call(s24)) c.write24(s24);
}
// 3'. Colour 24 with D24: S24 from the layer, the call writes D24; then write 24 of D24.
template <class Call> void colour24ToDst(Context& c, Call call) {
    const View s24 = c.allocSrc24();
    const View d24 = c.allocDst24();
    if (!s24.pixels || !d24.pixels) return;
    if (call(Const(s24), d24)) c.write24(d24);
}
// 3''. Colour 24 with D24 in bands, for calls whose every output pixel depends on the source
// rows at most `reach` rows away only: the same S24, D24 and layer as 3', but the picture
// goes through in bands of rows while they are still in the cache. Each band's S24 rows (and
// the `reach` rows below it) are filled from the layer just before use, the call runs on the
// band with `reach` rows of context each side (the picture's own edges where it ends) from
// S24 into the same rows of D24, and the band's rows are written back at once. The context
// rows above the band already hold their results and are kept; those below are computed
// again with the next band. A row is written back only after every S24 row that reads it was
// filled, so the result is that of 3'.
// Bands of `band` rows (32 keep a band of a wide picture within the processor's caches).
template <class Call>
void colour24ToDstBands(Context& c, int32_t reach, Call call, int32_t band = 32) {
    const View s24 = c.allocSrc24Unfilled();
    const View d24 = c.allocDst24Unfilled();
    if (!s24.pixels || !d24.pixels) return;
    const int32_t kBand = std::max(band, 1);
    const int32_t h = s24.height;
    reach = std::clamp(reach, 0, h);
    const View kept = c.image(s24.width, std::max(reach, 1), 3);
    if (!kept.pixels) return;
    const std::size_t rowBytes = static_cast<std::size_t>(s24.width) * 3;
    int32_t filled = 0;
    for (int32_t y0 = 0; y0 < h; y0 += kBand) {
        const int32_t y1 = std::min(y0 + kBand, h);
        const int32_t top = std::max(y0 - reach, 0), bottom = std::min(y1 + reach, h);
        c.fillSrc24(s24, filled, bottom);
        filled = std::max(filled, bottom);
        for (int32_t y = top; y < y0; ++y)
            std::memcpy(kept.row(y - top), d24.row(y), rowBytes);
        const Const src{s24.row(top), s24.width, bottom - top, 3, s24.stride};
        const View dst{d24.row(top), s24.width, bottom - top, 3, d24.stride};
        if (!call(src, dst)) return;
        for (int32_t y = top; y < y0; ++y)
            std::memcpy(d24.row(y), kept.row(y - top), rowBytes);
        c.write24Rows(d24, y0, y1);
    }
}
// 4. Gray from a generator: the call fills a plane; gray to 24 of it.
template <class Call> void grayGenerated(Context& c, Call call) {
    const View g = c.plane();
    if (!g.pixels) return;
    if (call(g)) c.grayTo24(g);
}
// 5. Transform: the list gets the row's one transform (W and H first), then S32 is rendered
// through it into D32 (pixels mapping outside take C with alpha 0); write 32 of D32.
template <class Add> void transform(Context& c, Add add, int32_t mode = 2) {
    c.op.clearTransforms();
    if (!add(c.a.width, c.a.height)) return;
    if (c.op.transformProcess(Const(c.s32), c.d32, mode, c.a.colour)) c.write32(c.d32);
}

// A script value: its index (3 and up) and value.
using ScriptValue = std::pair<int32_t, int32_t>;
// 6. Script: reload; one numbered effect with its values run on S32 in BGRA order; write 32.
void script(Context& c, int32_t effect, std::initializer_list<ScriptValue> values);
// 7. Two-pass script: the layer's alpha runs through the script in a pass of its own in the
// first colour channel, then the colour in a second pass; the moved alpha joins the result.
void twoPassScript(Context& c, int32_t effect, std::initializer_list<ScriptValue> values);

} // namespace cvx::imageops::effects
