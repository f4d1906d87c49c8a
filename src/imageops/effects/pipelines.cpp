/*
 * Moves pixels between the current layer and the work buffers, and runs the script effects that
 * the rows share. A row normally fills a buffer, lets an operation change it and writes it back,
 * and the write is skipped when the operation refuses. Failures end here as empty views or early
 * returns, so callers test the pixels pointer before use. The script functions keep to one order:
 * reload, open a session, build the effect, execute, write.
 */
#include "imageops/effects/pipelines.h"

#include "base/error_texts.h"
#include "base/last_error.h"
#include "engine/picture.h"
#include "engine/transfer.h"
#include "imageops/work_buffers.h"
#include "platform/script/script.h"

namespace cvx::imageops::effects {

namespace isl = platform::script;

platform::ImageView Context::plane() noexcept {
    return image(a.width, a.height, 1);
}

platform::ImageView Context::image(int32_t width, int32_t height, int32_t bytesPerPixel) noexcept {
    if (width < 1 || height < 1) return {};
    platform::OwnedImage img = platform::OwnedImage::allocate(width, height, bytesPerPixel);
    if (img.empty()) return {};
    try {
        // The context takes ownership here, so the view returned below stays usable until the
        // context ends. Growing the list can throw, and this function is noexcept, hence the
        // catch.
        temporaries_.push_back(std::move(img));
    } catch (...) {
        return {};
    }
    return temporaries_.back().view();
}

void Context::reload() noexcept {
    getRGBA32Layer(s32.pixels, a.width * 4, a.layer);
}

void Context::write32(const platform::ImageView& buffer) noexcept {
    loadRGBA32(buffer.pixels, a.width * 4, 1);
}

void Context::write24(const platform::ImageView& buffer) noexcept {
    loadRGB24(buffer.pixels, a.width * 3);
}

void Context::write24Rows(const platform::ImageView& buffer, int32_t y0, int32_t y1) noexcept {
    loadRGB24Rows(buffer.pixels, a.width * 3, y0, y1);
}

namespace {
// Runs an allocation under its own failure text, as its export does.
template <class F> void allocating(const char* text, F f) noexcept {
    try {
        f();
    } catch (...) {
        // The exception stops here and leaves just the text. The caller notices the failure by the
        // empty view that workImage then gives.
        setLastError(text);
    }
}
} // namespace

platform::ImageView Context::allocSrc24() noexcept {
    allocating(err::IPLAllocSrcBuffer24, [] { allocSrcBuffer24(); });
    return workImage(WorkBuffer::Src24);
}

platform::ImageView Context::allocSrc24Unfilled() noexcept {
    allocating(err::IPLAllocSrcBuffer24, [] { allocSrcBuffer24Unfilled(); });
    return workImage(WorkBuffer::Src24);
}

platform::ImageView Context::allocDst24Unfilled() noexcept {
    allocating(err::IPLAllocDstBuffer24, [] { allocDstBuffer24Unfilled(); });
    return workImage(WorkBuffer::Dst24);
}

void Context::fillSrc24(const platform::ImageView& s24, int32_t y0, int32_t y1) noexcept {
    getRGB24Rows(s24.pixels, a.width * 3, y0, y1);
}

platform::ImageView Context::allocDst24() noexcept {
    allocating(err::IPLAllocDstBuffer24, [] { allocDstBuffer24(); });
    return workImage(WorkBuffer::Dst24);
}

void Context::grayTo24(const platform::ImageView& g) noexcept {
    const View d24 = allocDst24();
    if (!d24.pixels) return;
    const Const gc(g);
    // The same plane feeds all three colour channels, which makes the result neutral grey; the
    // fourth entry is null as D24 has no alpha.
    const Const* planes[4] = {&gc, &gc, &gc, nullptr};
    if (op.combineChannels(planes, d24)) write24(d24);
}

namespace {

// Builds the script of one effect with its values; false when a step fails.
bool build(int32_t effect, std::initializer_list<ScriptValue> values) noexcept {
    // The values below go to effect 0, which is the one added here as long as the session started
    // out empty. Both callers therefore open a new session first.
    if (!isl::addEffect(effect, 1)) return false;
    for (const ScriptValue& v : values)
        if (!isl::setEffectValue(0, v.first, v.second)) return false;
    return true;
}

} // namespace

void script(Context& c, int32_t effect, std::initializer_list<ScriptValue> values) {
    c.reload();
    isl::ScriptSession session;
    if (!session || !build(effect, values)) return;
    if (!c.op.rgbaToBgra(c.s32)) return;
    if (!isl::executeScriptOnImage(c.s32.pixels, c.a.width, c.a.height)) return;
    // The run left S32 in BGRA order, so it is swapped back before the write; if the swap fails,
    // the layer stays as it was.
    if (c.op.rgbaToBgra(c.s32)) c.write32(c.s32);
}

void twoPassScript(Context& c, int32_t effect, std::initializer_list<ScriptValue> values) {
    c.reload();
    const View a = c.plane();
    if (!a.pixels) return;
    // Asks for the fourth channel alone, so the plane receives the layer's alpha.
    const View* alphaOut[4] = {nullptr, nullptr, nullptr, &a};
    if (!c.op.splitImage(Const(c.s32), alphaOut)) return;
    const Const ac(a);
    const Const* intoFirst[4] = {&ac, nullptr, nullptr, nullptr};
    if (!c.op.combineChannels(intoFirst, c.s32)) return;
    {
        // First pass: the alpha, now in the first channel, goes through the script.
        isl::ScriptSession session;
        // A failure in this pass does not stop the row: the plane then still holds the alpha as it
        // was split off, and the second pass goes on with it.
        if (session && build(effect, values) &&
            isl::executeScriptOnImage(c.s32.pixels, c.a.width, c.a.height)) {
            const View* firstOut[4] = {&a, nullptr, nullptr, nullptr};
            c.op.splitImage(Const(c.s32), firstOut);
        }
    }
    // Second pass: the colour, with the moved alpha put back.
    c.reload();
    // The first session has ended with its block, so the two are not open at once and the effect
    // is built anew.
    isl::ScriptSession session;
    if (!session || !build(effect, values)) return;
    if (!isl::executeScriptOnImage(c.s32.pixels, c.a.width, c.a.height)) return;
    // This const view looks at the same pixels as the plane, so it now carries the alpha that the
    // first pass moved.
    const Const* intoAlpha[4] = {nullptr, nullptr, nullptr, &ac};
    if (c.op.combineChannels(intoAlpha, c.s32)) c.write32(c.s32);
}

} // namespace cvx::imageops::effects
