// Exports: brush settings, tool and dab drawing; image brush, texture and blobs, blend buffer
// and colour sampling.
#include "api/guard.h"
#include "base/error_texts.h"
#include "brush/blend_buffer.h"
#include "brush/blob.h"
#include "brush/dab.h"
#include "brush/image_brush.h"
#include "brush/sampling.h"
#include "brush/settings.h"
#include "brush/texture.h"
#include "brush/tool.h"
#include "corvex/corvex.h"

using namespace cvx;

extern "C" {

// Passes flat C calls on to the cvx::brush functions and keeps nothing of its own between calls.
// Arguments go through without a range check at this level, so limits are whatever the brush code
// applies. Where a body runs inside guarded, a thrown exception becomes a stored error text and,
// if there is a result, a zero. The other bodies call straight through; as the exports are
// noexcept, an exception leaving one of those ends the process through std::terminate. A brush
// function that gains a way to throw, such as an allocation, therefore has to be wrapped here too.
void CVX_SetRandomSeed(uint32_t seed) noexcept {
    brush::setRandomSeed(seed);
}
void CVX_SetColor(int32_t r, int32_t g, int32_t b) noexcept {
    brush::setColor(r, g, b);
}
void CVX_SetColorBanks(int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1, int32_t b1,
                       int32_t r2, int32_t g2, int32_t b2, int32_t r3, int32_t g3,
                       int32_t b3) noexcept {
    // Flattens the four colours into one run of red, green, blue triples, so bank i starts at
    // index 3 * i: g2, the green of bank 2, sits at 3 * 2 + 1 = 7. The order has to stay in step
    // with what setColorBanks reads. The array lives on this stack frame and is gone once the call
    // returns.
    const int32_t rgb[12] = {r0, g0, b0, r1, g1, b1, r2, g2, b2, r3, g3, b3};
    brush::setColorBanks(rgb);
}
void CVX_SetColorAlpha(int32_t r, int32_t g, int32_t b) noexcept {
    brush::setColorAlpha(r, g, b);
}
void CVX_SetBlendStrength(int32_t s) noexcept {
    brush::setBlendStrength(s);
}
void CVX_SetBlendPrimaryColorStrength(int32_t s) noexcept {
    brush::setBlendPrimaryColorStrength(s);
}
void CVX_SetBlendRemix(int32_t on) noexcept {
    brush::setBlendRemix(on);
}
void CVX_SetDensity(int32_t d) noexcept {
    brush::setDensity(d);
}
void CVX_SetAlpha(int32_t percent) noexcept {
    brush::setAlpha(percent);
}
void CVX_SetColorVary(int32_t v) noexcept {
    brush::setColorVary(v);
}
void CVX_SetPixColorVary(int32_t v) noexcept {
    brush::setPixColorVary(v);
}
void CVX_SetPixLumVary(int32_t v) noexcept {
    brush::setPixLumVary(v);
}
void CVX_SetAlphaLocked(int32_t on) noexcept {
    brush::setAlphaLocked(on);
}
void CVX_SetColorLocked(int32_t on) noexcept {
    brush::setColorLocked(on);
}
void CVX_SetBlobLocked(int32_t on) noexcept {
    brush::setBlobLocked(on);
}
void CVX_SetAlphaLevel(int32_t level) noexcept {
    brush::setAlphaLevel(level);
}
void CVX_SetImageBrushMode(int32_t on) noexcept {
    brush::setImageBrushMode(on);
}
void CVX_SetSolidBrushMode(int32_t on) noexcept {
    brush::setSolidBrushMode(on);
}
void CVX_SetRotateBrushMode(int32_t mode, int32_t degrees) noexcept {
    brush::setRotateBrushMode(mode, degrees);
}
void CVX_SetMixMode(int32_t mode, int32_t amount) noexcept {
    brush::setMixMode(mode, amount);
}
void CVX_DecDrawingLength(void) noexcept {
    brush::decDrawingLength();
}
void CVX_TempDisableBlend(void) noexcept {
    brush::tempDisableBlend();
}
void CVX_SetMaskMakerOn(void) noexcept {
    brush::setMaskMakerOn();
}
void CVX_SetEraseModeOn(void) noexcept {
    brush::setEraseModeOn();
}
int32_t CVX_SetSize(int32_t size) noexcept {
    return brush::setSize(size);
}
int32_t CVX_SetScaleSize(int32_t n) noexcept {
    return brush::setScaleSize(n);
}

void CVX_SetTool(float opacity, int32_t gritSize, int32_t gritCellLevel, int32_t gritPixelLevel,
                 int32_t softness, int32_t colorVary, int32_t gritLength, int32_t blendStrength,
                 int32_t blendPrimaryColorStrength, int32_t blendRemix, int32_t unused1,
                 int32_t invert, int32_t unused2, const char* gritImage, const char* brushImage,
                 int32_t brushImageEffectValue) noexcept {
    (void)unused1;
    (void)unused2;
    // The values are matched to ToolSettings by position, not by name, so this list must follow
    // the order in that struct; swapping two neighbours of the same type would still compile.
    // Positions differ from the parameter list after blendRemix, because two parameters are left
    // out: invert is parameter 12 but value 11, and gritImage is parameter 14 but value 12.
    const brush::ToolSettings t{opacity,
                                gritSize,
                                gritCellLevel,
                                gritPixelLevel,
                                softness,
                                colorVary,
                                gritLength,
                                blendStrength,
                                blendPrimaryColorStrength,
                                blendRemix,
                                invert,
                                gritImage,
                                brushImage,
                                brushImageEffectValue};
    // Capturing t by reference is fine because guarded runs the lambda before this function
    // returns. The function has no result, so a caller learns of a throw only through
    // CVX_GetLastError.
    guarded(err::SetTool, [&] { brush::setTool(t); });
}

void CVX_DrawDabGrit(int32_t x, int32_t y) noexcept {
    brush::drawDabGrit(x, y);
}

void CVX_SizeImageBrush(void) noexcept {
    brush::sizeImageBrush();
}
// The lambda returns a value, so guarded picks its non-void branch: a normal run hands back the
// result of fillImageBrush, while a throw stores the text and gives a value-initialised result,
// which is 0 for a number.
int32_t CVX_FillImageBrush(int32_t r, int32_t g, int32_t b) noexcept {
    return guarded(err::FillImageBrush, [&] { return brush::fillImageBrush(r, g, b); });
}
int32_t CVX_ColorImageBrush(int32_t r, int32_t g, int32_t b) noexcept {
    return guarded(err::ColorImageBrush, [&] { return brush::colorImageBrush(r, g, b); });
}
// Nothing is captured since the body needs no arguments. With a void body, guarded only stores the
// text on a throw, so the caller gets no direct sign that the copy stopped early.
void CVX_CopyToImageBrush(void) noexcept {
    guarded(err::CopyToImageBrush, [] { brush::copyToImageBrush(); });
}
// Runs without guarded, unlike CVX_CopyToImageBrush in the other direction, so copyFromImageBrush
// must deal with its own failures and report them through its return value.
int32_t CVX_CopyFromImageBrush(int32_t keepPercent) noexcept {
    return brush::copyFromImageBrush(keepPercent);
}
// The path is handed on as received, with no null or empty check at this level. If loadImageBrush
// throws, the text for this export is stored and control returns normally to the caller.
void CVX_LoadImageBrush(const char* path) noexcept {
    guarded(err::LoadImageBrush, [&] { brush::loadImageBrush(path); });
}
void CVX_SaveImageBrush(const char* path) noexcept {
    guarded(err::SaveImageBrush, [&] { brush::saveImageBrush(path); });
}

// Turns the truth value of createTexture into exactly 1 or 0, so C callers do not depend on the
// type the brush code returns. CVX_DeleteTexture is the matching release and takes no layer, so it
// can't choose between textures by layer.
int32_t CVX_CreateTexture(int32_t layer) noexcept {
    return brush::createTexture(layer) ? 1 : 0;
}
void CVX_DeleteTexture(void) noexcept {
    brush::releaseTexture();
}
void CVX_CreateBlobFromImage(int32_t layer, int32_t keepColor) noexcept {
    brush::createBlobFromImage(layer, keepColor);
}
void CVX_BlurPaintLayerAlpha(void) noexcept {
    guarded(err::BlurPaintLayerAlpha, [] { brush::blurPaintLayerAlpha(); });
}

// The source pointer comes with no width, height or stride. The caller must supply memory in the
// layout that copyBlendBuffer expects and keep it valid during the call. The variants below take
// no pixel pointer and leave finding the source to the brush code.
int32_t CVX_DoCopyBlendBuffer(int32_t x, int32_t y, const void* source, int32_t tint,
                              int32_t opaque) noexcept {
    return brush::copyBlendBuffer(x, y, source, tint, opaque);
}
int32_t CVX_CopyBlendBufferSurface(int32_t x, int32_t y, int32_t tint, int32_t opaque) noexcept {
    return brush::copyBlendBufferSurface(x, y, tint, opaque);
}
int32_t CVX_CopyBlendBufferLayer(int32_t layer, int32_t x, int32_t y, int32_t tint) noexcept {
    return brush::copyBlendBufferLayer(layer, x, y, tint);
}
int32_t CVX_CopyBlendBufferHistory(int32_t x, int32_t y, int32_t tint) noexcept {
    return brush::copyBlendBufferHistory(x, y, tint);
}
int32_t CVX_CopyBlendBufferUnderLayer(int32_t x, int32_t y, int32_t tint) noexcept {
    return brush::copyBlendBufferHistory(x, y, tint);
}
int32_t CVX_CopyBlendBufferTrace(int32_t x, int32_t y, int32_t tint) noexcept {
    return brush::copyBlendBufferTrace(x, y, tint);
}
void CVX_FilterBlendBuffer(int32_t filter, int32_t amount) noexcept {
    brush::filterBlendBuffer(filter, amount);
}

// The four channel readers share channelAt and differ only in the last argument: 0 for red, 1 for
// green, 2 for blue and 3 for alpha. A change to that numbering has to be made in all four
// together.
int32_t CVX_GetRed64(int32_t x, int32_t y) noexcept {
    return brush::channelAt(x, y, 0);
}
int32_t CVX_GetGreen64(int32_t x, int32_t y) noexcept {
    return brush::channelAt(x, y, 1);
}
int32_t CVX_GetBlue64(int32_t x, int32_t y) noexcept {
    return brush::channelAt(x, y, 2);
}
int32_t CVX_GetAlpha64(int32_t x, int32_t y) noexcept {
    return brush::channelAt(x, y, 3);
}
int32_t CVX_GetColorAt(int32_t x, int32_t y, const void* pixels) noexcept {
    return brush::colorAt(x, y, pixels);
}
// The flood fill samples through the same brush::colorAtSurface, by way of api::clickedColour.
// That helper takes a negative result to mean that there is no colour to use, and otherwise reads
// red from bits 16-23 and blue from bits 0-7. Callers should test the sign before they unpack the
// channels.
int32_t CVX_GetColorAtSurface(int32_t x, int32_t y) noexcept {
    return brush::colorAtSurface(x, y);
}
int32_t CVX_GetColorAtLayer(int32_t x, int32_t y, int32_t layer) noexcept {
    return brush::colorAtLayer(x, y, layer);
}
int32_t CVX_GetColorAtUnderLayer(int32_t x, int32_t y) noexcept {
    return brush::colorAtUnderLayer(x, y);
}
int32_t CVX_GetColorAtHistory(int32_t x, int32_t y) noexcept {
    return brush::colorAtHistory(x, y);
}
int32_t CVX_GetColorAtTrace(int32_t x, int32_t y) noexcept {
    return brush::colorAtTrace(x, y);
}

} // extern "C"
