// Charcoal and the script-texture rows: a script file rendered, tiled over the picture and
// laid on as a background, an emboss relief, a texturizing composite or a displacement map.
#include <algorithm>
#include <string>

#include "engine/compositing.h"
#include "engine/layer_ops.h"
#include "engine/picture.h"
#include "engine/state.h"
#include "engine/transfer.h"
#include "imageops/effects/rows.h"
#include "platform/script/filter_effects.h"
#include "platform/script/script.h"
#include "platform/script/script_file.h"
#include "selection/mask_ops.h"

namespace cvx::imageops::effects::rows {

namespace sc = platform::script;

namespace {

constexpr int32_t kDodge = 11, kTexturize = 17, kTexturize2 = 18;

// One pass of the tiling: pixel (x, y) of `dst` takes tile pixel (x mod sw, y mod sh), the
// same as laying copies column by column from the top-left corner.
void tile(const View& dst, const Const& src) noexcept {
    for (int32_t y = 0; y < dst.height; ++y) {
        const uint8_t* s = src.row(y % src.height);
        uint8_t* d = dst.row(y);
        for (int32_t x = 0; x < dst.width; ++x)
            std::memcpy(d + x * 4, s + (x % src.width) * 4, 4);
    }
}

void alphaTo255(const View& img) noexcept {
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x)
            img.row(y)[x * 4 + 3] = 255;
}

// The loaded script's rendering size from the file's header; false when the header cannot
// be read or gives a size outside 1..10000.
bool headerSize(const char* path, int32_t& w0, int32_t& h0) noexcept {
    uint8_t header[sc::kScriptHeaderSize];
    if (!sc::readScriptHeaderFromFile(path, header)) return false;
    auto field = [&](int at) {
        return static_cast<int32_t>(static_cast<uint32_t>(header[at]) |
                                    static_cast<uint32_t>(header[at + 1]) << 8 |
                                    static_cast<uint32_t>(header[at + 2]) << 16 |
                                    static_cast<uint32_t>(header[at + 3]) << 24);
    };
    w0 = field(16);
    h0 = field(20);
    return w0 >= 1 && h0 >= 1 && w0 <= sc::kMaxScriptSide && h0 <= sc::kMaxScriptSide;
}

// The script file rendered at its own size into a new temporary (BGRA, or RGBA when `swap`);
// an empty view when any step fails. Needs a session.
View renderScript(Context& c, bool swap) {
    const char* path = c.a.scriptPath;
    if (!path || !sc::loadScriptFromFile(path)) return {};
    sc::initBuffers();
    int32_t w0 = 0, h0 = 0;
    if (!headerSize(path, w0, h0)) return {};
    const View r = c.image(w0, h0, 4);
    if (!r.pixels || !sc::executeScript(r.pixels, w0, h0)) return {};
    if (swap && !c.op.rgbaToBgra(r)) return {};
    return r;
}

// T: a picture-sized image, cleared, with the script's rendering tiled over it at its own
// size (and alpha 255 when `opaque`). False when T cannot be had or the script fails.
bool textureImage(Context& c, View& t, bool swap, bool opaque) {
    t = c.image(c.a.width, c.a.height, 4);
    if (!t.pixels) return false;
    sc::ScriptSession session;
    if (!session) return false;
    const View r = renderScript(c, swap);
    if (!r.pixels) return false;
    tile(t, Const(r));
    if (opaque) alphaTo255(t);
    return true;
}

} // namespace

void charcoal(Context& c) {
    sc::ScriptSession session;
    if (!session) return;
    const std::string dir = sc::shippedScriptDir();
    if (dir.empty()) return;
    const std::string path = dir + "/charcoal_filter.isf";
    if (!sc::loadScriptFromFile(path.c_str())) return;
    // The layer turns grey first.
    c.reload();
    const View g = c.plane();
    if (g.pixels) {
        const View d24 = c.allocDst24();
        if (d24.pixels && c.op.grey(Const(c.s32), g)) c.grayTo24(g);
    }
    c.reload();
    sc::setEffectValue(1, 3, toInt(c.a.P(1) * 2.5));
    sc::setEffectValue(1, 4, toInt(c.a.P(2)));
    if (!c.op.rgbaToBgra(c.s32)) return;
    if (!sc::executeScriptOnImage(c.s32.pixels, c.a.width, c.a.height)) return;
    if (!c.op.rgbaToBgra(c.s32)) return;
    invertAlphaRGBA32(c.s32.pixels);
    // Dodge onto a copy of the layer, so that only the weighted write below changes it.
    LayerRecord* layer = currentPictureLayer();
    const View b = c.image(c.a.width, c.a.height, 8), copy = c.image(c.a.width, c.a.height, 8);
    if (!layer || !b.pixels || !copy.pixels) return;
    const std::size_t n = static_cast<std::size_t>(c.a.width) * c.a.height;
    auto* b64 = reinterpret_cast<uint16_t*>(b.pixels);
    auto* copy64 = reinterpret_cast<uint16_t*>(copy.pixels);
    rgba32ToRgba64(c.s32.pixels, b64, n);
    std::memcpy(copy64, layer->pixels.data(), n * 8);
    c.op.composite(b64, copy64, nullptr, kDodge, 0, 255, true);
    rgba64ToRgba32(copy64, c.s32.pixels, n);
    if (c.op.minimum(Const(c.s32), c.d32, toInt(c.a.P(3) * 0.2), 15)) c.write32(c.d32);
}

void backgrounds(Context& c) {
    sc::ScriptSession session;
    if (!session) return;
    const char* path = c.a.scriptPath;
    if (!path || !sc::loadScriptFromFile(path)) return;
    sc::initBuffers();
    int32_t w0 = 0, h0 = 0;
    if (!headerSize(path, w0, h0)) return;
    // The tile: the rendering scaled by P1 %, at most twice the picture's larger side.
    double s = c.a.P(1) * 0.01;
    s = std::min(s, std::max(1.0, 2.0 * c.a.larger / std::max(w0, h0)));
    const int32_t sw = toInt(w0 * s), sh = toInt(h0 * s);
    if (sw < 1 || sh < 1) return; // nothing to lay
    const View r = c.image(w0, h0, 4), t = c.image(sw, sh, 4);
    if (!r.pixels || !t.pixels) return;
    sc::executeScript(r.pixels, w0, h0);
    c.op.rgbaToBgra(r);
    if (!c.op.resizeBicubic(Const(r), t)) return;
    tile(c.s32, Const(t));
    c.write32(c.s32);
    const LayerRecord* layer = currentPictureLayer();
    if (layer && !layer->alphaLock) setLayerAlpha(c.a.layer, 0xFFFF);
}

void texturizeEmboss(Context& c) {
    c.reload();
    View t;
    if (!textureImage(c, t, true, true)) return;
    const float azimuth = static_cast<float>(c.a.P(1) * 3.6 * 0.002777777777777778 * 6.28);
    const float elevation = static_cast<float>(c.a.P(2) * 3.6 * 0.002777777777777778 * 3.14);
    const int32_t depth = toInt(c.a.P(3) * 0.5);
    const View g = c.plane();
    if (!g.pixels) return;
    const View s24 = c.allocSrc24();
    const View d24 = c.allocDst24();
    if (!s24.pixels || !d24.pixels) return;
    if (!c.op.grey(Const(t), g)) return;
    if (c.op.emboss(Const(g), azimuth, elevation, depth, Const(s24), d24)) c.write24(d24);
}

void texturizeBump(Context& c) {
    c.reload();
    View t;
    if (!textureImage(c, t, false, false)) return;
    const View b = c.image(c.a.width, c.a.height, 8);
    if (!b.pixels) return;
    {
        sc::ScriptSession session;
        if (session && sc::addEffect(sc::kBumpEffect, 1) &&
            sc::setEffectValue(0, 3, toInt(c.a.P(1) * 2.55 + 1)) &&
            sc::setEffectValue(0, 4, toInt(c.a.P(2) * 0.5 + 1)) &&
            sc::setEffectValue(0, 5, toInt(c.a.P(3) * 0.5 - 25)))
            sc::executeScriptOnImage(t.pixels, c.a.width, c.a.height);
    }
    alphaTo255(t);
    if (state().selection.enabled) selection::applyMaskToAlpha(t.pixels);
    LayerRecord* layer = currentPictureLayer();
    if (!layer) return;
    auto* b64 = reinterpret_cast<uint16_t*>(b.pixels);
    rgba32ToRgba64(t.pixels, b64, static_cast<std::size_t>(c.a.width) * c.a.height);
    const int32_t opacity = std::clamp(toInt(c.a.P(4) * 2.55), 0, 256);
    c.op.composite(b64, layer->pixels.data(), nullptr, c.a.f1 ? kTexturize2 : kTexturize, 0,
                   static_cast<uint32_t>(opacity), true);
}

void displacementBump(Context& c) {
    c.reload();
    View t;
    if (!textureImage(c, t, true, true)) return;
    const View g = c.plane();
    if (!g.pixels || !c.op.grey(Const(t), g)) return;
    c.op.clearTransforms();
    if (!c.op.bumpMapDisplacement(c.a.width, c.a.height, c.a.P(1), Const(g))) return;
    if (c.op.transformProcess(Const(c.s32), c.d32, 1, c.a.colour)) c.write32(c.d32);
}

} // namespace cvx::imageops::effects::rows
