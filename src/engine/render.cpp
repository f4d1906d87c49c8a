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
#include "platform/threads/pool.h"

namespace cvx {
namespace {

// Picture pixels rendered together: `count` pixels of row `py` from column `px0`, `step`
// columns apart. Colours are built in a running-colour row, layer by layer.
constexpr int32_t kSegment = 256;
// Segments of a row classified together, layer by layer, so each layer is read as one long
// stretch (which the processor's prefetching follows) before the segments are composited.
constexpr int32_t kRowSegments = 16;

struct Segment {
    int64_t py;
    int64_t px0;
    int64_t step;
    int32_t count;
};

// Running colour of each pixel as red, green, blue and an unused fourth channel, the
// layout of layer pixels, so one vector step covers whole pixels.
struct Running {
    alignas(64) uint16_t c[kSegment * 4];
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
        uint16_t* c = run.c + i * 4;
        uint32_t r[3] = {c[0], c[1], c[2]};
        kernels::overOpaque<M>(pixels + at, Masked ? mask + at : nullptr, k, opaqueTex3, r);
        c[0] = static_cast<uint16_t>(r[0]);
        c[1] = static_cast<uint16_t>(r[1]);
        c[2] = static_cast<uint16_t>(r[2]);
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

// Composites one layer's pixels over the running colour, pixel by pixel (Normal unmasked
// layers go through the stacks of renderSegment instead).
void compositeLayer(const LayerRecord& l, const uint16_t* mask, bool opaqueTex3, const Segment& s,
                    int64_t width, Running& run) noexcept {
    const int32_t mode = blend::normalisedMode(l.blendMode);
    const uint32_t k = blend::clampedOpacity(l.opacity);
    (mask ? kLayerFns.masked : kLayerFns.plain)[mode](l.pixels.data(), mask, k, opaqueTex3, s,
                                                      width, run);
}

bool checkerOdd(int64_t px, int64_t py) noexcept {
    return (((px >> 5) + (py >> 5)) & 1) != 0;
}

// The checkerboard shown where there is no visible background layer.
void checkerboard(const Segment& s, Running& run) noexcept {
    for (int32_t i = 0; i < s.count; ++i) {
        const uint16_t v = checkerOdd(s.px0 + i * s.step, s.py) ? 40959 : 65535;
        run.c[i * 4] = run.c[i * 4 + 1] = run.c[i * 4 + 2] = v;
    }
}

// One compositing step of the layer phase: a slot or the paint layer.
struct Step {
    const LayerRecord* layer;
    const uint16_t* mask;
    bool opaqueTexturize3;
    // Normal, unmasked, full opacity: where all its pixels are opaque the result no longer
    // depends on what lies below ((0 x R + 65535 x C) ignores R), so lower steps are skipped.
    bool covers;
    // The effective alpha of a transparent pixel is 0 (any opacity, mask or colour formula;
    // not the alpha modes, nor a Texturize3 layer shown opaque). Such a pixel turns R into
    // ((65535 x R) >> 8) >> 8, which is R - 1 (0 stays 0), so a transparent stretch is a
    // saturating decrement of the running colour and its colours are never read.
    bool clearSkips;
    // Opacity 0 makes every pixel of a clearSkips step transparent in effect.
    bool invisible;
    // The layer's coverage map where the step is classified and the map could be had
    // (set up by `prepareCoverage` before the parallel part of a render).
    CoverageMap* map = nullptr;
};

// What a render call composites, gathered once: the steps in order, the background, the
// trace layer and whether the selection tint applies.
struct Plan {
    Step steps[kLayerSlots + 1];
    int32_t count = 0;
    const LayerRecord* background = nullptr;
    const LayerRecord* trace = nullptr;
    const uint16_t* tint = nullptr; // the selection mask when it is shown
    int64_t width = 0;
};

Plan makePlan() noexcept {
    const EngineState& st = state();
    const PictureState& pic = st.picture;
    Plan plan;
    plan.width = pic.width;
    // Render reads only slots that hold picture-sized pixels.
    plan.background = pictureLayerAt(kBackgroundSlot);
    const LayerRecord* paint = paintLayer();
    bool paintPending = paint && isPictureSized(*paint);
    auto add = [&](const LayerRecord& l, const uint16_t* mask, bool current) {
        const int32_t mode = blend::normalisedMode(l.blendMode);
        const bool covers = mode == 0 && !mask && l.opacity >= 256;
        const bool clearSkips = blend::kModes[mode].stage != blend::Stage::Alpha &&
                                !(mode == blend::kTexturize3 && current);
        const bool invisible = clearSkips && blend::clampedOpacity(l.opacity) == 0;
        plan.steps[plan.count++] = Step{&l, mask, current, covers, clearSkips, invisible, nullptr};
    };
    for (int32_t i = 1; i <= pic.topLayer && i < kLayerSlots; ++i) {
        const LayerRecord* slot = pictureLayerAt(i);
        if (!slot || (i > 1 && !slot->visible)) continue;
        const LayerRecord& l = *slot;
        const uint16_t* mask = layerMaskFor(i);
        const bool isCurrentNumber = i == pic.currentNumber;
        if (i > 1) add(l, mask, isCurrentNumber);
        if (paintPending && &l == pic.current) {
            paintPending = false;
            add(*paint, mask, isCurrentNumber);
        }
    }
    if (pic.tracing != 0) plan.trace = pictureLayerAt(kTraceSlot);
    const SelectionState& sel = st.selection;
    if (sel.shown && sel.enabled && !sel.mask.empty() && sel.mask.size() >= pictureArea())
        plan.tint = sel.mask.data();
    return plan;
}

// What a segment of one step holds, from its alpha: all 0, all 65535 or anything else
// (never stale).
Coverage classify(const LayerRecord& l, const Segment& s, int64_t width) noexcept {
    const uint16_t* p = l.pixels.data() + pixelIndex(s, 0, width) * 4;
    uint32_t all = 0xFFFF, any = 0;
    if (s.step == 1) {
        // Whole pixels in 64-bit words (alpha in the top 16 bits): a loop the compiler
        // vectorises.
        uint64_t allWords = ~uint64_t{0}, anyWords = 0;
        for (int32_t i = 0; i < s.count; ++i) {
            uint64_t v;
            std::memcpy(&v, p + i * 4, 8);
            allWords &= v;
            anyWords |= v;
        }
        all = static_cast<uint32_t>(allWords >> 48);
        any = static_cast<uint32_t>(anyWords >> 48);
    } else {
        const std::size_t step = static_cast<std::size_t>(s.step) * 4;
        for (int32_t i = 0; i < s.count; ++i) {
            all &= p[i * step + 3];
            any |= p[i * step + 3];
        }
    }
    return any == 0 ? Coverage::clear : all == 0xFFFF ? Coverage::opaque : Coverage::mixed;
}

// What each step holds in each segment of a stretch of a row, and the step each segment
// starts at (-1: the background).
struct RowCover {
    Coverage cover[kRowSegments][kLayerSlots + 1];
    int32_t first[kRowSegments];
};

// A segment's cover from the map entries it spans, or false where the entries cannot tell
// (one is stale, or a mixed entry is only partly in the segment or only sampled).
bool coverFromMap(const CoverageMap& m, const Segment& s, Coverage& out) noexcept {
    constexpr int64_t kCols = CoverageMap::kColumns;
    const int64_t last = s.px0 + (s.count - 1) * s.step;
    const int64_t e0 = s.px0 / kCols, e1 = last / kCols;
    bool anyClear = false, anyOpaque = false, anyMixed = false;
    for (int64_t e = e0; e <= e1; ++e) {
        switch (m.at(s.py, e)) {
        case Coverage::stale:
            return false;
        case Coverage::clear:
            anyClear = true;
            break;
        case Coverage::opaque:
            anyOpaque = true;
            break;
        case Coverage::mixed:
            anyMixed = true;
            break;
        }
    }
    if (anyMixed) {
        // Exact only for a step-1 segment that is one whole entry.
        const bool whole = s.step == 1 && e0 == e1 && s.px0 == e0 * kCols &&
                           s.count == std::min<int64_t>(kCols, m.width() - s.px0);
        if (!whole) return false;
        out = Coverage::mixed;
        return true;
    }
    out = anyClear && anyOpaque ? Coverage::mixed : anyClear ? Coverage::clear : Coverage::opaque;
    // Sampled pixels of a clear-and-opaque span may all fall on one side.
    return !(anyClear && anyOpaque && s.step != 1);
}

Coverage classifyStep(const Step& st, const Segment& s, int64_t width) noexcept {
    Coverage c;
    if (st.map && coverFromMap(*st.map, s, c)) return c;
    return classify(*st.layer, s, width);
}

// Classifies the steps from the top down, each segment until the first step that covers it
// whole; the background and the steps below that cannot change a bit of the result, and
// are not read. Steps with a coverage map are classified from its entries.
void classifyRow(const Plan& plan, const Segment* segs, int32_t count, RowCover& rc) noexcept {
    const int64_t width = plan.width;
    int32_t open = count;
    for (int32_t k = 0; k < count; ++k)
        rc.first[k] = -1;
    for (int32_t j = plan.count - 1; j >= 0 && open > 0; --j) {
        const Step& st = plan.steps[j];
        for (int32_t k = 0; k < count; ++k) {
            if (rc.first[k] >= 0) continue;
            if (st.invisible) {
                rc.cover[k][j] = Coverage::clear;
                continue;
            }
            const Coverage c =
                st.covers || st.clearSkips ? classifyStep(st, segs[k], width) : Coverage::mixed;
            rc.cover[k][j] = c;
            if (st.covers && c == Coverage::opaque) {
                rc.first[k] = j;
                --open;
            }
        }
    }
}

// Gives every classified step its layer's coverage map, sized for the picture; a map marked
// stale as a whole is emptied here, before any band reads it.
void prepareCoverage(Plan& plan, int32_t width, int32_t height) noexcept {
    for (int32_t j = 0; j < plan.count; ++j) {
        Step& st = plan.steps[j];
        st.map = nullptr;
        if (st.invisible || !(st.covers || st.clearSkips)) continue;
        if (st.layer->pixels.prepareCoverage(width, height)) st.map = &st.layer->pixels.coverage();
    }
}

// Recomputes the stale entries of picture rows y0..y1-1 that a step-1 render of columns
// x0..x1-1 reads: for each entry from the top step down to the first that covers it. Each
// band of the caller passes its own rows, so no entry is written twice.
void refreshRows(const Plan& plan, int64_t y0, int64_t y1, int64_t x0, int64_t x1) noexcept {
    constexpr int64_t kCols = CoverageMap::kColumns;
    const int64_t width = plan.width;
    for (int64_t py = y0; py < y1; ++py)
        for (int64_t e = x0 / kCols; e <= (x1 - 1) / kCols; ++e) {
            const Segment seg{py, e * kCols, 1,
                              static_cast<int32_t>(std::min(kCols, width - e * kCols))};
            for (int32_t j = plan.count - 1; j >= 0; --j) {
                const Step& st = plan.steps[j];
                if (!st.map) continue;
                Coverage c = st.map->at(py, e);
                if (c == Coverage::stale) {
                    c = classify(*st.layer, seg, width);
                    st.map->set(py, e, c);
                }
                if (st.covers && c == Coverage::opaque) break;
            }
        }
}

// The colours of one segment, as BGR bytes into `out`. Runs of Normal unmasked steps and
// transparent stretches between other steps are composited as one stack, each pixel's colour
// kept in registers from the first of them to the last (and read straight from the
// background layer where the stack starts there).
void renderSegment(const Plan& plan, const Segment& s, const Coverage* cover, int32_t first,
                   Running& run, uint8_t* out) noexcept {
    const int64_t width = plan.width;
    const std::size_t at = pixelIndex(s, 0, width) * 4;
    const auto count = static_cast<std::size_t>(s.count);
    fast::StackStep stack[kLayerSlots + 1];
    std::size_t stacked = 0;
    const uint16_t* base = nullptr; // the colour the stack starts from, when not run.c
    if (first < 0) {
        if (plan.background && plan.background->visible)
            base = plan.background->pixels.data() + at;
        else
            checkerboard(s, run);
        first = 0;
    }
    auto flush = [&] {
        if (stacked || base)
            fast::normalOverOpaqueStack(stack, stacked, base, run.c, count,
                                        static_cast<std::size_t>(s.step));
        stacked = 0;
        base = nullptr;
    };
    for (int32_t j = first; j < plan.count; ++j) {
        const Step& st = plan.steps[j];
        if (st.clearSkips && cover[j] == Coverage::clear) {
            // Transparent steps in a row lower the colour by their number, 65535 at most.
            if (stacked && !stack[stacked - 1].src)
                stack[stacked - 1].k = std::min<uint32_t>(stack[stacked - 1].k + 1, 65535);
            else
                stack[stacked++] = fast::StackStep{nullptr, 1};
            continue;
        }
        const LayerRecord& l = *st.layer;
        if (!st.mask && blend::normalisedMode(l.blendMode) == 0) {
            stack[stacked++] =
                fast::StackStep{l.pixels.data() + at, blend::clampedOpacity(l.opacity)};
            continue;
        }
        flush();
        compositeLayer(l, st.mask, st.opaqueTexturize3, s, width, run);
    }
    flush();

    if (plan.trace) {
        const uint16_t* p = plan.trace->pixels.data();
        for (int32_t i = 0; i < s.count; ++i) {
            const std::size_t at = pixelIndex(s, i, width) * 4;
            for (int c = 0; c < 3; ++c)
                run.c[i * 4 + c] = static_cast<uint16_t>((p[at + c] + run.c[i * 4 + c]) >> 1);
        }
    }

    if (plan.tint) {
        for (int32_t i = 0; i < s.count; ++i) {
            const uint32_t m = std::max<uint32_t>(plan.tint[pixelIndex(s, i, width)], 32767);
            const uint32_t t = 65535 - m;
            const uint32_t g = checkerOdd(s.px0 + i * s.step, s.py) ? 53247 : 0;
            const uint16_t* c = run.c + i * 4;
            out[i * 3 + 0] = static_cast<uint8_t>((((g * t) >> 8) + ((m * c[2]) >> 8)) >> 16);
            out[i * 3 + 1] = static_cast<uint8_t>((m * c[1]) >> 24);
            out[i * 3 + 2] = static_cast<uint8_t>((m * c[0]) >> 24);
        }
        return;
    }
    fast::bgrFromRun(run.c, out, count);
}

// Colours of `n` picture pixels of row py from px0, `step` apart, into packed BGR bytes.
void renderPictureRow(const Plan& plan, Running& run, RowCover& rc, int64_t py, int64_t px0,
                      int64_t step, int64_t n, uint8_t* out) noexcept {
    constexpr int64_t kStretch = int64_t{kSegment} * kRowSegments;
    for (int64_t from = 0; from < n; from += kStretch) {
        Segment segs[kRowSegments];
        int32_t count = 0;
        for (int64_t done = from; done < std::min(n, from + kStretch); done += kSegment)
            segs[count++] = Segment{py, px0 + done * step, step,
                                    static_cast<int32_t>(std::min<int64_t>(kSegment, n - done))};
        classifyRow(plan, segs, count, rc);
        for (int32_t k = 0; k < count; ++k)
            renderSegment(plan, segs[k], rc.cover[k], rc.first[k], run,
                          out + (from + int64_t{k} * kSegment) * 3);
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

    Plan plan = makePlan();
    const int64_t pictureCols = up > 1 ? (cols - 1) / up + 1 : cols;
    prepareCoverage(plan, pic.width, pic.height);
    if (down == 1) {
        // Bring the coverage of the picture rows shown up to date; reduced views use what is
        // known and read the rest.
        const int64_t pictureRows = up > 1 ? (rows - 1) / up + 1 : rows;
        platform::threads::parallelRows(pictureRows, 32, [&](int64_t r0, int64_t r1) noexcept {
            refreshRows(plan, y0 + r0, y0 + r1, x0, x0 + pictureCols);
        });
    }
    // Display rows in bands across the worker pool; each band has its own running colour
    // and writes only its own rows.
    platform::threads::parallelRows(rows, 16, [&](int64_t j0, int64_t j1) noexcept {
        Running run{};
        RowCover rc;
        for (int64_t j = j0; j < j1; ++j) {
            uint8_t* out = buffer + static_cast<std::ptrdiff_t>(j * stride);
            if (up > 1 && j % up != 0 && j > j0) {
                // Same picture row as the display row above: copy it.
                std::memmove(out, buffer + static_cast<std::ptrdiff_t>((j - 1) * stride),
                             static_cast<std::size_t>(cols) * 3);
                continue;
            }
            const int64_t py = y0 + (up > 1 ? j / up : j * down);
            if (up == 1) {
                renderPictureRow(plan, run, rc, py, x0, down, cols, out);
                continue;
            }
            // Enlarged: render the picture pixels once into the end of the row, then spread
            // each over `up` display columns from the left (never overtaking the source).
            uint8_t* packed = out + (cols - pictureCols) * 3;
            renderPictureRow(plan, run, rc, py, x0, 1, pictureCols, packed);
            for (int64_t c = 0; c < cols; ++c) {
                const uint8_t* src = packed + (c / up) * 3;
                uint8_t bgr[3] = {src[0], src[1], src[2]};
                std::memcpy(out + c * 3, bgr, 3);
            }
        }
    });
}

} // namespace cvx
