// Exports: brush settings, tool and dab drawing.
#include "base/error_texts.h"
#include "api/guard.h"
#include "brush/dab.h"
#include "brush/settings.h"
#include "brush/tool.h"
#include "corvex/corvex.h"

using namespace cvx;

extern "C" {

void CVX_SetRandomSeed(uint32_t seed) noexcept {
    brush::setRandomSeed(seed);
}
void CVX_SetColor(int32_t r, int32_t g, int32_t b) noexcept {
    brush::setColor(r, g, b);
}
void CVX_SetColorBanks(int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1, int32_t b1,
                       int32_t r2, int32_t g2, int32_t b2, int32_t r3, int32_t g3,
                       int32_t b3) noexcept {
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
    guarded(err::SetTool, [&] { brush::setTool(t); });
}

void CVX_DrawDabGrit(int32_t x, int32_t y) noexcept {
    brush::drawDabGrit(x, y);
}

} // extern "C"
