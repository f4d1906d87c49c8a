#include "engine/render.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/blend_modes.h"
#include "engine/compositing_fast.h"
#include "engine/compositing_kernels.h"
#include "engine/layer_ops.h"
#include "engine/picture.h"
#include "engine/state.h"

namespace cvx {
namespace {

// Picture pixels rendered together: `count` pixels of row `py` from column `px0`, `step`
// columns apart. Colours are built in a running-colour row, layer by layer.
constexpr int32_t kSegment = 256;

struct Segment {
    int64_t py;
    int64_t px0;
    int64_t step;
    int32_t count;
};

struct Running {
    alignas(64) uint16_t r[kSegment];
    alignas(64) uint16_t g[kSegment];
    alignas(64) uint16_t b[kSegment];
};

std::size_t pixelIndex(const Segment& s, int32_t k, int64_t width) noexcept {
    return static_cast<std::size_t>(s.py * width + s.px0 + k * s.step);
}

using LayerFn = void (*)(const uint16_t* pixels, const uint16_t* mask, uint32_t k,
                         bool opaqueTexturize3, const Segment& s, int64_t width,
                         Running& run) noexcept;

template <int32_t M, bool Masked>
void layerSegment(const uint16_t* pixels, const uint16_t* mask, uint32_t k, bool opaqueTex3,
                  const Segment& s, int64_t width, Running& run) noexcept {
    for (int32_t i = 0; i < s.count; ++i) {
        const std::size_t at = pixelIndex(s, i, width) * 4;
        uint32_t r[3] = {run.r[i], run.g[i], run.b[i]};
        kernels::overOpaque<M>(pixels + at, Masked ? mask + at : nullptr, k, opaqueTex3, r);
        run.r[i] = static_cast<uint16_t>(r[0]);
        run.g[i] = static_cast<uint16_t>(r[1]);
        run.b[i] = static_cast<uint16_t>(r[2]);
    }
}

template <std::size_t... M> constexpr auto makeLayerTable(std::index_sequence<M...>) {
    struct Table {
        LayerFn plain[sizeof...(M)];
        LayerFn masked[sizeof...(M)];
    };
    return Table{{&layerSegment<M, false>...}, {&layerSegment<M, true>...}};
}

constexpr auto kLayerFns = makeLayerTable(std::make_index_sequence<blend::kModeCount>{});

// Composites one layer's pixels over the running colour.
void compositeLayer(const LayerRecord& l, const uint16_t* mask, bool opaqueTex3, const Segment& s,
                    int64_t width, Running& run) noexcept {
    const int32_t mode = (l.blendMode >= 0 && l.blendMode < blend::kModeCount) ? l.blendMode : 0;
    const uint32_t k = l.opacity > 256 ? 256 : l.opacity;
    if (mode == 0 && !mask && s.step == 1) {
        fast::normalOverOpaque(l.pixels.data() + pixelIndex(s, 0, width) * 4, k, run.r, run.g,
                               run.b, static_cast<std::size_t>(s.count));
        return;
    }
    (mask ? kLayerFns.masked : kLayerFns.plain)[mode](l.pixels.data(), mask, k, opaqueTex3, s,
                                                      width, run);
}

bool checkerOdd(int64_t px, int64_t py) noexcept {
    return (((px >> 5) + (py >> 5)) & 1) != 0;
}

void background(const LayerRecord* slot1, const Segment& s, int64_t width, Running& run) noexcept {
    if (slot1 && slot1->visible) {
        const uint16_t* p = slot1->pixels.data();
        for (int32_t i = 0; i < s.count; ++i) {
            const std::size_t at = pixelIndex(s, i, width) * 4;
            run.r[i] = p[at];
            run.g[i] = p[at + 1];
            run.b[i] = p[at + 2];
        }
        return;
    }
    for (int32_t i = 0; i < s.count; ++i) {
        const uint16_t v = checkerOdd(s.px0 + i * s.step, s.py) ? 40959 : 65535;
        run.r[i] = run.g[i] = run.b[i] = v;
    }
}

// A slot that render may read: it holds picture-sized pixels.
const LayerRecord* drawable(const LayerRecord& l) noexcept {
    return (l.hasPixels() && isPictureSized(l)) ? &l : nullptr;
}

// The colours of one segment, as BGR bytes into `out`.
void renderSegment(const Segment& s, uint8_t* out) noexcept {
    const EngineState& st = state();
    const PictureState& pic = st.picture;
    const int64_t width = pic.width;
    Running run;

    const LayerRecord* paint = paintLayer();
    bool paintPending = paint && isPictureSized(*paint);
    background(drawable(st.layers.slots[kBackgroundSlot]), s, width, run);
    for (int32_t i = 1; i <= pic.topLayer && i < kLayerSlots; ++i) {
        const LayerRecord& l = st.layers.slots[i];
        if (!drawable(l) || (i > 1 && !l.visible)) continue;
        const uint16_t* mask = layerMaskFor(i);
        const bool isCurrentNumber = i == pic.currentNumber;
        if (i > 1) compositeLayer(l, mask, isCurrentNumber, s, width, run);
        if (paintPending && &l == pic.current) {
            paintPending = false;
            compositeLayer(*paint, mask, isCurrentNumber, s, width, run);
        }
    }

    const LayerRecord* trace = drawable(st.layers.slots[kTraceSlot]);
    if (pic.tracing != 0 && trace) {
        const uint16_t* p = trace->pixels.data();
        for (int32_t i = 0; i < s.count; ++i) {
            const std::size_t at = pixelIndex(s, i, width) * 4;
            run.r[i] = static_cast<uint16_t>((p[at] + run.r[i]) >> 1);
            run.g[i] = static_cast<uint16_t>((p[at + 1] + run.g[i]) >> 1);
            run.b[i] = static_cast<uint16_t>((p[at + 2] + run.b[i]) >> 1);
        }
    }

    const SelectionState& sel = st.selection;
    const std::size_t area = static_cast<std::size_t>(width) * static_cast<std::size_t>(pic.height);
    if (sel.shown && sel.enabled && !sel.mask.empty() && sel.mask.size() >= area) {
        const uint16_t* mask = sel.mask.data();
        for (int32_t i = 0; i < s.count; ++i) {
            const uint32_t m = std::max<uint32_t>(mask[pixelIndex(s, i, width)], 32767);
            const uint32_t t = 65535 - m;
            const uint32_t g = checkerOdd(s.px0 + i * s.step, s.py) ? 53247 : 0;
            out[i * 3 + 0] = static_cast<uint8_t>((((g * t) >> 8) + ((m * run.b[i]) >> 8)) >> 16);
            out[i * 3 + 1] = static_cast<uint8_t>((m * run.g[i]) >> 24);
            out[i * 3 + 2] = static_cast<uint8_t>((m * run.r[i]) >> 24);
        }
        return;
    }
    for (int32_t i = 0; i < s.count; ++i) {
        out[i * 3 + 0] = static_cast<uint8_t>(run.b[i] >> 8);
        out[i * 3 + 1] = static_cast<uint8_t>(run.g[i] >> 8);
        out[i * 3 + 2] = static_cast<uint8_t>(run.r[i] >> 8);
    }
}

// Colours of `n` picture pixels of row py from px0, `step` apart, into packed BGR bytes.
void renderPictureRow(int64_t py, int64_t px0, int64_t step, int64_t n, uint8_t* out) noexcept {
    for (int64_t done = 0; done < n; done += kSegment) {
        const Segment s{py, px0 + done * step, step,
                        static_cast<int32_t>(std::min<int64_t>(kSegment, n - done))};
        renderSegment(s, out + done * 3);
    }
}

} // namespace

int32_t setTracingMode(int32_t on) noexcept {
    state().picture.tracing = static_cast<uint8_t>(on);
    return state().picture.tracing;
}

void render(uint8_t* buffer, int32_t stride, int32_t x, int32_t y, int32_t width,
            int32_t height) noexcept {
    if (!buffer || !currentPictureLayer()) return;
    const PictureState& pic = state().picture;
    const int64_t pw = pic.width, ph = pic.height;
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    int64_t w = width, h = height;
    if (x0 + w > pw) w = pw - x0;
    if (y0 + h > ph) h = ph - y0;
    const int64_t sx = pic.scaleX, sy = pic.scaleY;
    const int64_t vw = pic.viewWidth, vh = pic.viewHeight;

    // Display columns and rows: enlarged views repeat each picture pixel `up` times,
    // reduced views show every `down`-th pixel.
    int64_t up = 1, down = 1;
    if (sx > sy) up = sx;
    if (sx < sy) down = sy;
    if (up < 1 || down < 1) return;
    const int64_t cols = std::min(w * up / down, vw);
    const int64_t rows = std::min(h * up / down, vh);
    if (cols <= 0 || rows <= 0) return;

    const int64_t pictureCols = up > 1 ? (cols - 1) / up + 1 : cols;
    for (int64_t j = 0; j < rows; ++j) {
        uint8_t* out = buffer + static_cast<std::ptrdiff_t>(j * stride);
        if (up > 1 && j % up != 0) {
            // Same picture row as the display row above: copy it.
            std::memmove(out, buffer + static_cast<std::ptrdiff_t>((j - 1) * stride),
                         static_cast<std::size_t>(cols) * 3);
            continue;
        }
        const int64_t py = y0 + (up > 1 ? j / up : j * down);
        if (up == 1) {
            renderPictureRow(py, x0, down, cols, out);
            continue;
        }
        // Enlarged: render the picture pixels once into the end of the row, then spread
        // each over `up` display columns from the left (never overtaking the source).
        uint8_t* packed = out + (cols - pictureCols) * 3;
        renderPictureRow(py, x0, 1, pictureCols, packed);
        for (int64_t c = 0; c < cols; ++c) {
            const uint8_t* src = packed + (c / up) * 3;
            uint8_t bgr[3] = {src[0], src[1], src[2]};
            std::memcpy(out + c * 3, bgr, 3);
        }
    }
}

} // namespace cvx
