/*
 * Paints one brush dab by sampling the dab mask through the scale table and blending colour into a
 * layer, or grey into the selection mask. drawDab checks the buffers, picks the target and clears
 * the one-shot flags at the end; paintDab sends plain paint to the row kernels in blocks and takes
 * everything else through a per-pixel loop. Both paths share the brush state and one random
 * sequence, so adding, dropping or moving a draw changes what later dabs look like. The undo
 * region is extended before pixels are written.
 */
#include "brush/dab.h"

#include <algorithm>
#include <cstddef>

#include "brush/dab_rows.h"
#include "brush/mix.h"
#include "brush/random.h"
#include "brush/settings.h"
#include "engine/blend_modes.h"
#include "engine/picture.h"
#include "engine/state.h"
#include "history/history.h"

namespace cvx::brush {
namespace {

// Takes 64 bits so that signed variation steps and weighted sums may leave 0..65535 before they
// are cut back.
inline uint32_t clamp16(int64_t v) noexcept {
    return static_cast<uint32_t>(v < 0 ? 0 : v > 65535 ? 65535 : v);
}

// Box edges are computed in 64 bits; far-off coordinates saturate here instead of wrapping when
// handed to the undo region.
int32_t toInt32(int64_t v) noexcept {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The dab buffers are ready and the brush size and scale fit them.
bool readyToPaint() noexcept {
    const BrushState& b = brushState();
    // The box is scaleCount wide, so this keeps mask rows and columns within the brush size, and
    // the size within the dab limit that serves as the mask's row stride.
    return dabBuffersReady() && b.size <= state().picture.dabLimit && b.scaleCount <= b.size;
}

// The dab's box in picture pixels, clipped, with the mask row and column of its first pixel.
struct Box {
    int64_t left, top, right, bottom; // right and bottom exclusive
    int64_t k0, j0;
    bool empty() const noexcept { return right <= left || bottom <= top; }
};

// The mask offsets k0 and j0 must be taken before left and top are clipped. With x = 3, count = 10
// and a wide picture, left is -2, so k0 becomes 2, left 0 and right 8: the first two mask columns
// are skipped. A dab wholly off the picture ends with right <= left or bottom <= top, which
// empty() reports.
Box dabBox(int32_t x, int32_t y, int32_t count, int64_t width, int64_t height) noexcept {
    Box b;
    b.left = static_cast<int64_t>(x) - count / 2;
    b.top = static_cast<int64_t>(y) - count / 2;
    b.right = b.left + count;
    b.bottom = b.top + count;
    b.k0 = b.left < 0 ? -b.left : 0;
    b.j0 = b.top < 0 ? -b.top : 0;
    b.left = std::max<int64_t>(b.left, 0);
    b.top = std::max<int64_t>(b.top, 0);
    b.right = std::min(b.right, width);
    b.bottom = std::min(b.bottom, height);
    return b;
}

void extendUndo(const Box& b) noexcept {
    history::extendUndoRegion(toInt32(b.left), toInt32(b.top), toInt32(b.right), toInt32(b.bottom));
}

// Where pixel (row index j, column index k) of the dab samples the mask, the grit pattern
// and the blend buffer.
struct Sampler {
    std::size_t w;
    int32_t size;
    int32_t half;
    bool rotate;
    float sin, cos;

    // Rotates about (half, half), truncating to whole pixels. A position that lands outside the
    // size x size square falls back to the unrotated one, so the index stays in the used part.
    // With size 10, sin 1 and cos 0, row 0 column 5 would land on column 10 and therefore stays
    // where it is. The one index serves mask and grit, and times 4 the blend buffer.
    std::size_t index(int32_t srcRow, int32_t srcCol) const noexcept {
        if (rotate) {
            const float dx = static_cast<float>(srcCol - half);
            const float dy = static_cast<float>(srcRow - half);
            const float px = dx * cos;
            const float py = dy * sin;
            const float qx = dx * sin;
            const float qy = dy * cos;
            const int32_t sx = static_cast<int32_t>(px - py) + half;
            const int32_t sy = static_cast<int32_t>(qx + qy) + half;
            if (sx >= 0 && sx < size && sy >= 0 && sy < size)
                return static_cast<std::size_t>(sy) * w + static_cast<std::size_t>(sx);
        }
        return static_cast<std::size_t>(srcRow) * w + static_cast<std::size_t>(srcCol);
    }
};

Sampler samplerFromState() noexcept {
    const BrushState& b = brushState();
    return Sampler{static_cast<std::size_t>(state().picture.dabLimit),
                   b.size,
                   b.size / 2,
                   b.rotateBrushMode == 1,
                   b.rotateSin,
                   b.rotateCos};
}

// The bytes dabs read grit from: the current pattern at its window offset (pattern 0 while
// none is current).
const uint8_t* gritWindow() noexcept {
    const BrushState& b = brushState();
    const GritPosition& g = b.currentGrit;
    const std::size_t w = static_cast<std::size_t>(state().picture.dabLimit);
    const int32_t k = g.pattern < 0 ? 0 : g.pattern;
    // The row offset is scaled by the same stride that Sampler uses, so a sampler index can be
    // applied to this shifted pointer unchanged.
    return b.grit[static_cast<std::size_t>(k)].data() + static_cast<std::size_t>(g.rowOffset) * w +
           static_cast<std::size_t>(g.colOffset);
}

// A picture-sized plane of the state, or null when it is absent or not picture-sized.
template <class T> T* picturePlane(Buffer<T>& plane) noexcept {
    // Callers index the plane by picture row and column without further checks, so a plane of
    // another size must not get through.
    return (!plane.empty() && plane.size() == pictureArea()) ? plane.data() : nullptr;
}

// Luminance variation of one channel by table byte v with range p.
uint32_t varyLuminance(uint32_t x, uint32_t v, int32_t p) noexcept {
    // p must be above 0 because of the modulo; callers test that. t = 0.5 leaves x alone, larger
    // values move it towards 65535 and smaller ones towards 0. With p = 64 and v = 0, t is 96 /
    // 256 = 0.375, so f is 0.25 and x = 40000 becomes 30000.
    const double t =
        static_cast<double>(128 - (p >> 1) + static_cast<int32_t>(v % static_cast<uint32_t>(p))) /
        256.0;
    double r;
    if (t > 0.5) {
        const double f = (t - 0.5) * 2.0;
        r = (65535.0 - x) * f + x;
    } else {
        const double f = (0.5 - t) * 2.0;
        r = x - x * f;
    }
    if (!(r > 0.0)) return 0;
    if (r >= 65535.0) return 65535;
    return static_cast<uint32_t>(r);
}

// A cursor into a pixel-variation table, wrapping at its end.
struct Cursor {
    const uint8_t* bytes = nullptr;
    std::size_t length = 0;
    std::size_t pos = 0;
    bool active() const noexcept { return bytes != nullptr; }
    // Valid only while active() holds, since it reads through bytes unchecked.
    uint8_t next() noexcept {
        const uint8_t v = bytes[pos];
        if (++pos == length) pos = 0;
        return v;
    }
};

Cursor startCursor(const RandomBytes& table, std::size_t w) noexcept {
    // Drawn before the table is checked, so a missing table uses up the same random number as a
    // present one.
    const int32_t r = drawRandom();
    Cursor c;
    if (table.bytes.empty() || w == 0) return c;
    c.bytes = table.bytes.data();
    c.length = table.bytes.size();
    // The start falls within the first w bytes; the second modulo keeps it inside a table shorter
    // than that.
    c.pos = (static_cast<std::size_t>(r) % w) % c.length;
    return c;
}

// ---- the mask-maker dab ----

void maskMakerDab(int32_t x, int32_t y) noexcept {
    BrushState& b = brushState();
    const PictureState& pic = state().picture;
    const uint32_t l = blend::lightness(b.color[0], b.color[1], b.color[2]);
    const uint32_t grey = l <= 255 ? 65535 : 65280 - l;
    // Must precede gritWindow() below, which takes its pointer from the current pattern.
    if (b.drawingLength < 1) changeGritPattern();
    const Box box = dabBox(x, y, b.scaleCount, pic.width, pic.height);
    extendUndo(box);

    SelectionState& sel = state().selection;
    uint16_t* mask = picturePlane(sel.mask);
    if (mask && !box.empty()) {
        const Sampler smp = samplerFromState();
        const uint16_t* dabMask = b.dabMask.data();
        const uint8_t* grit = b.gritSize != 0 ? gritWindow() : nullptr;
        const bool scaled = b.alpha < 100;
        // A negative scale would turn into a huge unsigned factor, so it is held at 0, which
        // paints nothing.
        const uint32_t alphaScale = static_cast<uint32_t>(std::max(b.alphaScale, 0));
        for (int64_t yy = box.top, j = box.j0; yy < box.bottom; ++yy, ++j) {
            const int32_t srcRow = b.scaleTable[static_cast<std::size_t>(j)];
            uint16_t* row =
                mask + static_cast<std::size_t>(yy) * static_cast<std::size_t>(pic.width);
            for (int64_t xx = box.left, k = box.k0; xx < box.right; ++xx, ++k) {
                const std::size_t s = smp.index(srcRow, b.scaleTable[static_cast<std::size_t>(k)]);
                if (grit && grit[s] > b.density) continue;
                uint32_t u = dabMask[s];
                // The scale counts in 128ths: u = 40000 with scale 64 becomes 20000.
                if (scaled) u = (u * alphaScale) >> 7;
                if (u == 0) continue;
                // Full coverage is stored directly because the truncating blend below falls short:
                // grey 65535 at u = 65535 would give 65534.
                if (u >= 65535) {
                    row[xx] = static_cast<uint16_t>(grey);
                } else {
                    const uint32_t m = row[xx];
                    row[xx] =
                        static_cast<uint16_t>(((((65535 - u) * m) >> 8) + ((u * grey) >> 8)) >> 8);
                }
            }
        }
    }
}

// ---- the painting dab ----

struct Destination {
    LayerPixels* block; // for marking what a dab writes
    uint16_t* pixels;
    std::size_t stride; // channel values per row
    int64_t width, height;
    bool alphaLock;
};

// Prefers the paint layer and falls back to the current layer. It refuses a target whose stride or
// pixel count cannot hold its width and height, since the painting loops index rows without
// checking.
bool findDestination(Destination& d) noexcept {
    LayerRecord* target = paintLayer();
    LayerRecord* current = currentLayer();
    if (!target) target = current;
    if (!target || target->width <= 0 || target->height <= 0) return false;
    const std::size_t need =
        static_cast<std::size_t>(target->stride) * static_cast<std::size_t>(target->height);
    if (target->stride < target->width * 4 || target->pixels.size() < need) return false;
    // Each dab marks its own box (paintDab), not the whole block.
    d.block = &target->pixels;
    // The empty rectangle serves to get the pointer; paintDab marks the real box before it writes
    // through it.
    d.pixels = target->pixels.writeRect(0, 0, 0, 0);
    d.stride = static_cast<std::size_t>(target->stride);
    d.width = target->width;
    d.height = target->height;
    // The lock comes from the current layer even when the paint goes to the paint layer.
    d.alphaLock = current && current->alphaLock;
    return true;
}

// The planes a dab reads besides its destination: dab mask and grit window (row stride w),
// texture and selection (row stride pw, each null when not consulted).
struct DabPlanes {
    const uint16_t* mask;
    const uint8_t* grit;
    const uint8_t* texture;
    const uint16_t* selection;
    std::size_t w, pw;
};

// The common dab through the row kernel: the box's rows in blocks of kPlainBlockRows.
void paintPlainBox(const Box& box, const Destination& dst, const DabPlanes& planes,
                   const PlainDab& pd) noexcept {
    const BrushState& b = brushState();
    // Tells whether the box's columns map to themselves in the scale table, in which case the rows
    // carry no column table.
    bool identity = true;
    for (int64_t k = box.k0; k < box.k0 + (box.right - box.left); ++k)
        identity = identity && b.scaleTable[static_cast<std::size_t>(k)] == k;
    PlainRow block[kPlainBlockRows];
    int32_t filled = 0;
    for (int64_t yy = box.top, j = box.j0; yy < box.bottom; ++yy, ++j) {
        const std::size_t srcRow =
            static_cast<std::size_t>(b.scaleTable[static_cast<std::size_t>(j)]);
        const std::size_t at =
            static_cast<std::size_t>(yy) * planes.pw + static_cast<std::size_t>(box.left);
        PlainRow& row = block[filled++];
        // Mask and grit point at the start of their source row and need k0 or cols to find the
        // first column. Texture, selection and destination already point at the box's left edge.
        row.mask = planes.mask + srcRow * planes.w;
        row.grit = planes.grit ? planes.grit + srcRow * planes.w : nullptr;
        row.cols = identity ? nullptr : b.scaleTable.data() + box.k0;
        row.k0 = static_cast<int32_t>(box.k0);
        row.texture = planes.texture ? planes.texture + at : nullptr;
        row.selection = planes.selection ? planes.selection + at : nullptr;
        row.dst = dst.pixels + static_cast<std::size_t>(yy) * dst.stride +
                  static_cast<std::size_t>(box.left) * 4;
        row.count = static_cast<int32_t>(box.right - box.left);
        // Flushes a full block, and also a partial one at the last row; without the second test
        // the bottom rows would be lost.
        if (filled == kPlainBlockRows || yy + 1 == box.bottom) {
            paintPlainRows(block, filled, pd);
            filled = 0;
        }
    }
}

void paintDab(int32_t x, int32_t y, const Destination& dst, bool rowKernels) noexcept {
    BrushState& b = brushState();
    const PictureState& pic = state().picture;
    const std::size_t w = static_cast<std::size_t>(pic.dabLimit);

    // Dab colour.
    int64_t c0[4] = {b.color[0], b.color[1], b.color[2], b.color[3]};
    if (b.colorVary > 0) {
        const int32_t r = drawRandom();
        // One draw moves all four values together, alpha included. With colorVary = 10 the step
        // runs from 5 x 256 = 1280 down to -4 x 256 = -1024.
        const int64_t delta = (static_cast<int64_t>(b.colorVary / 2) - r % b.colorVary) * 256;
        for (auto& ch : c0)
            ch = clamp16(ch + delta);
    }
    const bool erase = b.eraseModeOn != 0;
    // Placed after the variation draw, so an eraser uses up the same random numbers as a brush.
    if (erase) c0[0] = c0[1] = c0[2] = 65535, c0[3] = 0;

    if (b.drawingLength < 1) changeGritPattern();

    Box box = dabBox(x, y, b.scaleCount, pic.width, pic.height);
    extendUndo(box);
    // The undo box is clipped to the picture only. The destination may be smaller, so its own
    // limits are applied before the box is marked and written.
    box.right = std::min(box.right, dst.width);
    box.bottom = std::min(box.bottom, dst.height);
    dst.block->writeRect(box.left, box.top, box.right, box.bottom);

    const Sampler smp = samplerFromState();
    const uint16_t* dabMask = b.dabMask.data();
    const uint8_t* grit = b.gritSize != 0 ? gritWindow() : nullptr;
    const uint8_t* texture = picturePlane(brushResources().texture);
    const uint16_t* selection =
        state().selection.enabled ? picturePlane(state().selection.mask) : nullptr;
    const std::size_t pw = static_cast<std::size_t>(pic.width);
    // The loop addresses this buffer at s * 4 with row stride w, so any other size turns blending
    // off.
    uint16_t* blend = brushResources().blendBuffer.size() == w * w * 4
                          ? brushResources().blendBuffer.data()
                          : nullptr;
    const bool blending = b.blendStrength != 0 && b.tempDisableBlend == 0 && blend;
    const bool remix = blending && b.blendRemix != 0;
    const bool scaled = b.alpha < 100;
    const uint32_t alphaScale = static_cast<uint32_t>(std::max(b.alphaScale, 0));
    const int32_t pColor = b.pixColorVary;
    const int32_t pLum = b.pixLumVary;
    const MixFn mix = mixFunction(b.mixMode);
    const MixContext mc = mixContextFromState();
    const bool writeAlphaLocked = dst.alphaLock || b.alphaLocked;
    const uint32_t alphaLevel = static_cast<uint32_t>(b.alphaLevel) & 0xFFFF;

    // The row data carries no rotation, blend buffer or variation, so any of these sends the dab
    // to the loop below. Comparing function pointers also admits other mode numbers that share
    // mode 32's function.
    const bool plain = rowKernels && !smp.rotate && !blending && pColor <= 0 && pLum <= 0 &&
                       mix == mixFunction(32);
    if (plain) {
        // Nothing to paint and, without per-row variation, nothing to draw.
        if (box.empty()) return;
        PlainDab pd;
        for (int i = 0; i < 3; ++i)
            pd.c[i] = static_cast<uint32_t>(c0[i]);
        pd.ac = static_cast<uint32_t>(c0[3]);
        // 128 is the neutral factor, as the loop below shifts the product right by 7.
        pd.alphaScale = scaled ? alphaScale : 128;
        pd.density = b.density;
        pd.solid = b.solidBrushMode != 0;
        // These flags must match the store at the end of the loop: an eraser writes no colour and
        // passes over the alpha lock, but obeys the blob lock.
        pd.writeColour = !erase && !b.colorLocked;
        pd.writeAlpha = erase || !writeAlphaLocked;
        pd.blobLocked = b.blobLocked != 0;
        pd.useLevel = !erase && b.alphaLevel > 0;
        pd.level = alphaLevel;
        paintPlainBox(box, dst, DabPlanes{dabMask, grit, texture, selection, w, pw}, pd);
        return;
    }

    for (int64_t yy = box.top, j = box.j0; yy < box.bottom; ++yy, ++j) {
        const int32_t srcRow = b.scaleTable[static_cast<std::size_t>(j)];
        // Each row starts its cursors afresh, colour before luminance, at one draw apiece. Rows
        // clipped to no columns still take these draws, which is why only the plain path returns
        // early on an empty box.
        Cursor colorCursor, lumCursor;
        if (pColor > 0) colorCursor = startCursor(b.pixColorVaryArray, w);
        if (pLum > 0) lumCursor = startCursor(b.pixLumVaryArray, w);
        uint16_t* drow = dst.pixels + static_cast<std::size_t>(yy) * dst.stride;
        const std::size_t prow = static_cast<std::size_t>(yy) * pw;

        for (int64_t xx = box.left, k = box.k0; xx < box.right; ++xx, ++k) {
            const std::size_t s = smp.index(srcRow, b.scaleTable[static_cast<std::size_t>(k)]);
            // Coverage: grit gate, mask value, brush alpha, texture and selection.
            if (grit && grit[s] > b.density) continue;
            uint32_t u = dabMask[s];
            if (scaled) u = (u * alphaScale) >> 7;
            if (texture) {
                const uint32_t t = texture[prow + static_cast<std::size_t>(xx)];
                // 255 is left out because t / 256 would weaken full texture: u = 65535 would drop
                // to 65279.
                if (t < 255) u = (t * u) >> 8;
            }
            if (selection) {
                const uint32_t m = selection[prow + static_cast<std::size_t>(xx)];
                // Full selection is skipped for the same reason: 65535 would drop to 65534.
                if (m < 65535) u = (m * u) >> 16;
            }
            // A skipped pixel takes no table byte and no draw, so what the gates let through
            // shifts the variation of later pixels.
            if (u == 0) continue;
            // Any coverage that survived the gates becomes full; zero has already left.
            if (b.solidBrushMode) u = 65535;

            // Paint colour: the blend buffer or the dab colour, each with its variations.
            MixPixel px;
            if (blending) {
                const uint16_t* bp = blend + s * 4;
                int64_t c[4] = {bp[0], bp[1], bp[2], bp[3]};
                // The image's transparency moves from paint alpha into coverage: u = 65535 with
                // alpha 32768 gives u = 32767 and opaque paint. The floor of 1 keeps the pixel
                // going through mixing and remix.
                if (b.imageBrushMode && c[3] < 65535) {
                    u = (u * static_cast<uint32_t>(c[3])) >> 16;
                    c[3] = 65535;
                    if (u == 0) u = 1;
                }
                if (pColor > 0 && colorCursor.active()) {
                    const uint32_t v = colorCursor.next();
                    // Equals (pColor / 2 - v % pColor) * 256: pColor = 10 and v = 3 give 512.
                    // Alpha is not moved here, unlike in the branch without blending.
                    const int64_t delta =
                        (static_cast<int64_t>(pColor & ~1) -
                         2 * static_cast<int64_t>(v % static_cast<uint32_t>(pColor))) *
                        128;
                    for (int i = 0; i < 3; ++i)
                        c[i] = clamp16(c[i] + delta);
                }
                if (pLum > 0 && lumCursor.active()) {
                    const uint32_t v = lumCursor.next();
                    for (int i = 0; i < 3; ++i)
                        c[i] = varyLuminance(static_cast<uint32_t>(c[i]), v, pLum);
                }
                const int64_t ps = b.blendPrimaryColorStrength;
                // The weights count in 256ths: rest 192 and ps 64 turn 40000 and 20000 into 35000.
                // Alpha is mixed as well.
                if (ps > 0) {
                    const int64_t rest = b.blendPrimaryColorRest;
                    for (int i = 0; i < 4; ++i)
                        c[i] = clamp16((rest * c[i] + ps * c0[i]) >> 8);
                }
                for (int i = 0; i < 3; ++i)
                    px.c[i] = static_cast<uint32_t>(c[i]);
                px.ac = static_cast<uint32_t>(c[3]);
            } else {
                int64_t c[4] = {c0[0], c0[1], c0[2], c0[3]};
                if (pColor > 0) {
                    // Drawn anew for each painted pixel, on top of the dab's own variation.
                    const int32_t r = drawRandom();
                    const int64_t delta = (static_cast<int64_t>(pColor / 2) - r % pColor) * 256;
                    for (auto& ch : c)
                        ch = clamp16(ch + delta);
                }
                if (pLum > 0 && lumCursor.active()) {
                    const uint32_t v = lumCursor.next();
                    for (int i = 0; i < 3; ++i)
                        c[i] = varyLuminance(static_cast<uint32_t>(c0[i]), v, pLum);
                }
                for (int i = 0; i < 3; ++i)
                    px.c[i] = static_cast<uint32_t>(c[i]);
                px.ac = static_cast<uint32_t>(c[3]);
            }

            // Effective destination colour: the paint over a transparent pixel, the pixel
            // itself when opaque; between them the paint mixed in by three times the
            // transparent share of the coverage.
            uint16_t* dp = drow + static_cast<std::size_t>(xx) * 4;
            const uint32_t da = dp[3];
            px.da = da;
            // Using the paint itself keeps colour left behind in a fully transparent pixel from
            // showing through.
            if (da == 0) {
                for (int i = 0; i < 3; ++i)
                    px.d[i] = px.c[i];
            } else if (da < 65535) {
                // With da = 49151 and u = 65535 the share is 16383, so the weight is 49149, about
                // three quarters paint. The cap is needed because three times the share can exceed
                // 65535.
                const uint32_t wgt = std::min<uint32_t>(3 * (((65535 - da) * u) >> 16), 65535);
                for (int i = 0; i < 3; ++i)
                    px.d[i] = ((((65535 - wgt) * dp[i]) >> 8) + ((wgt * px.c[i]) >> 8)) >> 8;
            } else {
                for (int i = 0; i < 3; ++i)
                    px.d[i] = dp[i];
            }

            // An erasing dab paints no alpha; then the mix mode.
            if (erase) px.ac = 0;
            // Reads the paint and effective destination in px and leaves its result in px.o and
            // px.a for the blend below.
            mix(mc, px);

            // Coverage blend onto the effective destination.
            uint32_t o[3], a;
            // The weights u and 65536 - u add up to 65536. The cap matters because of the added 1:
            // white over white at u = 32768 sums to 65535, becomes 65536 and would wrap to 0 when
            // stored.
            if (u < 65535) {
                for (int i = 0; i < 3; ++i)
                    o[i] = std::min<uint32_t>(
                        ((((px.o[i] * u) >> 8) + (((65536 - u) * px.d[i]) >> 8)) >> 8) + 1, 65535);
                a = (((px.a * u) >> 8) + (((65536 - u) * da) >> 8)) >> 8;
            } else {
                for (int i = 0; i < 3; ++i)
                    o[i] = px.o[i];
                a = px.a;
            }

            // Remix: the paint and the destination back into the blend buffer.
            if (remix) {
                // Written before the store and regardless of the locks. If a later pixel of this
                // dab samples the same s, it reads the colour left here.
                uint16_t* bp = blend + s * 4;
                const int64_t bs = b.blendStrength, br = b.blendStrengthRest;
                for (int i = 0; i < 3; ++i)
                    bp[i] =
                        static_cast<uint16_t>(clamp16(((bs * px.c[i] + br * px.d[i]) >> 8) + 1));
                bp[3] = static_cast<uint16_t>(clamp16((bs * px.ac + br * da) >> 8));
            }

            // Store under the locks.
            const bool blobOk = !b.blobLocked || (da > 8191 && a > 8191);
            // Under the blob lock alpha changes only where the old and the computed alpha both
            // exceed 8191, so 9000 cannot fall to 8000; colour is not held back. The test uses the
            // computed alpha even when alphaLevel replaces it.
            if (!erase) {
                if (!b.colorLocked)
                    for (int i = 0; i < 3; ++i)
                        dp[i] = static_cast<uint16_t>(o[i]);
                if (!writeAlphaLocked && blobOk)
                    dp[3] = static_cast<uint16_t>(b.alphaLevel > 0 ? alphaLevel : a);
            } else if (blobOk) {
                dp[3] = static_cast<uint16_t>(a);
            }
        }
    }
}

} // namespace

// Takes its draws in the order pattern, row offset, column offset, then reloads drawingLength from
// gritLength. The pattern draw may repeat, so the number of draws is not fixed.
void changeGritPattern() noexcept {
    BrushState& b = brushState();
    const GritPosition previous = b.currentGrit;
    GritPosition next;
    do {
        next = GritPosition{drawRandom() % kGritPatterns, 0, 0};
    } while (next == previous);
    const int32_t r1 = drawRandom();
    const int32_t r2 = drawRandom();
    next.rowOffset = r1 % kGritMargin;
    next.colOffset = r2 % kGritMargin;
    b.currentGrit = next;
    b.drawingLength = b.gritLength;
}

namespace {

void drawDab(int32_t x, int32_t y, bool rowKernels) noexcept {
    if (!readyToPaint()) return;
    if (brushState().maskMakerOn) {
        maskMakerDab(x, y);
    } else {
        Destination dst;
        if (!findDestination(dst)) return;
        paintDab(x, y, dst, rowKernels);
    }
    // Reached by a mask-maker dab even without a usable mask, but not after the early returns
    // above: a dab that was refused leaves the one-shot flags set for the next.
    clearOneShotFlags();
}

} // namespace

void drawDabGrit(int32_t x, int32_t y) noexcept {
    drawDab(x, y, true);
}

namespace reference {

void drawDabGrit(int32_t x, int32_t y) noexcept {
    drawDab(x, y, false);
}

} // namespace reference

} // namespace cvx::brush
