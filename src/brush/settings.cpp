/*
 * Stores the brush parameters in the shared engine state together with values derived from them,
 * such as rests, sine and cosine, the mix shift and the scale table. Writing a field directly
 * would skip that derived value. The second half follows the picture's life: allocateDabBuffers
 * must run before buildRandomTables, which empties the new patterns, trims the brush size to the
 * new limit and builds the two large random tables.
 */
#include "brush/settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brush/random.h"
#include "engine/picture.h"
#include "engine/state.h"

namespace cvx::brush {
namespace {

// Keeps the low byte of v and moves it to the high byte: 255 becomes 65280, not 65535, and 256
// becomes 0.
uint16_t high8(int32_t v) noexcept {
    return static_cast<uint16_t>((v & 0xFF) << 8);
}

// Rebuilds a pixel-variation table when its amount is positive and the dab size limit asks
// for a different length than the one it was last built with.
void refreshVariationTable(RandomBytes& table, int32_t amount, int32_t modulus) noexcept {
    if (amount <= 0) return;
    // Three bytes per unit of the dab limit: a limit of 500 asks for 1500. The product is formed
    // in 64 bits so that a large limit is refused below instead of overflowing.
    const int64_t want = 3 * static_cast<int64_t>(state().picture.dabLimit);
    if (want == table.length || want <= 0 || want > INT32_MAX) return;
    deleteRandArrayByte(table);
    // The build reseeds the generator, so a setter call that rebuilds also restarts the draw
    // sequence, while one that finds the right length leaves it alone.
    makeRandArrayByte(table, modulus, static_cast<int32_t>(want));
}

// The identity scale table for the first `n` entries.
void identityScale(int32_t n) noexcept {
    // Size and scaleCount change together, so a drawn side chosen earlier with setScaleSize is
    // lost here. The caller keeps n within the table, as the loop has no check of its own.
    BrushState& b = brushState();
    b.size = b.scaleCount = n;
    for (int32_t i = 0; i < n; ++i)
        b.scaleTable[static_cast<std::size_t>(i)] = i;
}

} // namespace

BrushState& brushState() noexcept {
    return state().brush;
}

BrushResources& brushResources() noexcept {
    return state().brushResources;
}

void setRandomSeed(uint32_t seed) noexcept {
    // The seed is stored as well as applied because table builds and setTool reseed from the
    // stored value.
    brushState().randomSeed = seed;
    seedRandom(seed);
}

void setColor(int32_t r, int32_t g, int32_t b) noexcept {
    uint16_t* c = brushState().color;
    c[0] = high8(r);
    c[1] = high8(g);
    c[2] = high8(b);
    c[3] = 65535;
}

void setColorBanks(const int32_t rgb[12]) noexcept {
    // The input runs bank by bank, three channels each: rgb[7] is channel 1 of bank 2.
    for (int k = 0; k < 4; ++k)
        for (int ch = 0; ch < 3; ++ch)
            brushState().colorBanks[k][ch] = high8(rgb[k * 3 + ch]);
}

void setBlendStrength(int32_t s) noexcept {
    brushState().blendStrength = s;
    // Only a positive strength updates the rest, so 64 gives 192, while 0 or less keeps the
    // previous rest.
    if (s > 0) brushState().blendStrengthRest = 256 - s;
}

void setBlendPrimaryColorStrength(int32_t s) noexcept {
    brushState().blendPrimaryColorStrength = s;
    if (s > 0) brushState().blendPrimaryColorRest = 256 - s;
}

void setBlendRemix(int32_t on) noexcept {
    brushState().blendRemix = static_cast<uint8_t>(on);
}

void setDensity(int32_t d) noexcept {
    // Stored one lower; the lowest value saturates instead of wrapping.
    brushState().density = d == INT32_MIN ? INT32_MIN : d - 1;
}

void setAlpha(int32_t percent) noexcept {
    brushState().alpha = percent;
    // Negative strengths scale to nothing; very large ones stay within int32.
    const double scaled = static_cast<double>(percent) * 1.28;
    // 100 percent becomes 128. The upper limit is applied while the value is still a double, since
    // casting one beyond int32 is undefined.
    brushState().alphaScale =
        percent < 0 ? 0 : static_cast<int32_t>(std::min(scaled, 2147483647.0));
}

void setColorVary(int32_t v) noexcept {
    brushState().colorVary = v;
}

void setPixColorVary(int32_t v) noexcept {
    brushState().pixColorVary = v;
    refreshVariationTable(brushState().pixColorVaryArray, v, 1000);
}

void setPixLumVary(int32_t v) noexcept {
    brushState().pixLumVary = v;
    refreshVariationTable(brushState().pixLumVaryArray, v, 256);
}

void setAlphaLocked(int32_t on) noexcept {
    brushState().alphaLocked = on;
}
void setColorLocked(int32_t on) noexcept {
    brushState().colorLocked = on;
}
void setBlobLocked(int32_t on) noexcept {
    brushState().blobLocked = on;
}
void setAlphaLevel(int32_t level) noexcept {
    brushState().alphaLevel = level;
}
void setImageBrushMode(int32_t on) noexcept {
    brushState().imageBrushMode = on;
}
void setSolidBrushMode(int32_t on) noexcept {
    brushState().solidBrushMode = on;
}

void setRotateBrushMode(int32_t mode, int32_t degrees) noexcept {
    BrushState& b = brushState();
    b.rotateBrushMode = mode;
    b.rotateAngle = degrees;
    // Sine and cosine are computed from the angle here, so rotateAngle must not be changed without
    // them.
    const float radians = static_cast<float>(degrees * (1.0 / 180.0) * 3.14159);
    b.rotateSin = static_cast<float>(std::sin(static_cast<double>(radians)));
    b.rotateCos = static_cast<float>(std::cos(static_cast<double>(radians)));
}

void setMixMode(int32_t mode, int32_t amount) noexcept {
    BrushState& b = brushState();
    amount = std::clamp(amount, 0, 255);
    b.mixMode = mode;
    b.mixAmount = amount;
    b.mixRest = 255 - amount;
    const double x = (amount - 127) * (1.0 / 127.0);
    // The cast truncates toward zero, so the shift is symmetric around 127: 190 gives 7, 64 gives
    // -7, and 127 gives 0. The top amount, 255, gives 16.
    b.mixShift = static_cast<int32_t>(x * 16.0);
}

void decDrawingLength() noexcept {
    int32_t& n = brushState().drawingLength;
    // Stops at the lowest value because decrementing it would be signed overflow.
    if (n != INT32_MIN) --n;
}

void tempDisableBlend() noexcept {
    brushState().tempDisableBlend = 1;
}
void setMaskMakerOn() noexcept {
    brushState().maskMakerOn = 1;
}
void setEraseModeOn() noexcept {
    brushState().eraseModeOn = 1;
}

// setTool ends with this call, so a one-shot flag meant for the next dab has to be set after the
// tool, not before it.
void clearOneShotFlags() noexcept {
    BrushState& b = brushState();
    b.tempDisableBlend = b.maskMakerOn = b.eraseModeOn = 0;
}

bool dabBuffersReady() noexcept {
    const EngineState& s = state();
    // A negative limit must be turned away before the cast to size_t, which would make it huge.
    // setTool relies on this test before it writes masks and patterns.
    if (!s.picture.exists || s.picture.dabLimit < 0) return false;
    const std::size_t w = static_cast<std::size_t>(s.picture.dabLimit);
    if (s.brush.dabMask.size() != w * w) return false;
    for (const auto& g : s.brush.grit)
        if (g.size() != (w + kGritMargin) * (w + kGritMargin)) return false;
    return true;
}

int32_t setSize(int32_t size) noexcept {
    size = std::clamp(size, 0, kScaleTableSize);
    // Mask rows are one dab limit apart, so a larger size would run into the next row and past the
    // end of the mask. A negative limit counts as 0.
    if (pictureExists()) size = std::min(size, std::max(state().picture.dabLimit, 0));
    identityScale(size);
    return size;
}

int32_t setScaleSize(int32_t n) noexcept {
    BrushState& b = brushState();
    if (b.size <= 0) {
        b.scaleCount = 0;
        return 0;
    }
    // The result is at least 1, so the division below is defined, and at most the mask size, so a
    // dab is reduced but not enlarged.
    n = std::min({std::max(n, 1), b.size, kScaleTableSize});
    b.scaleCount = n;
    const float step = static_cast<float>(b.size) / static_cast<float>(n);
    // Starting half a step in samples slice centres. Size 100 drawn at 4 has step 25 and reads
    // mask indices 12, 37, 62 and 87.
    float v = step * 0.5f;
    for (int32_t i = 0; i < n; ++i) {
        b.scaleTable[static_cast<std::size_t>(i)] = static_cast<int32_t>(v);
        v = v + step;
    }
    return n;
}

void setColorAlpha(int32_t r, int32_t g, int32_t b) noexcept {
    LayerRecord* l = currentLayer();
    if (!l) return;
    // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 here, unlike the
    // 65280 that setColor stores.
    const uint16_t cr = static_cast<uint16_t>((r & 0xFF) * 257);
    const uint16_t cg = static_cast<uint16_t>((g & 0xFF) * 257);
    const uint16_t cb = static_cast<uint16_t>((b & 0xFF) * 257);
    uint16_t* px = l->pixels.data();
    const std::size_t n = l->pixels.size() / 4;
    for (std::size_t i = 0; i < n; ++i, px += 4) {
        // Alpha 1..255 counts as transparent too, the same threshold at which colorAt returns -1;
        // such pixels end with alpha 0.
        if (px[3] >= 256) continue;
        px[0] = cr;
        px[1] = cg;
        px[2] = cb;
        px[3] = 0;
    }
}

void allocateDabBuffers() {
    BrushState& b = brushState();
    // The limit must not be negative here, as the cast would turn it into an enormous size.
    const std::size_t limit = static_cast<std::size_t>(state().picture.dabLimit);
    for (auto& g : b.grit)
        g.allocateOrThrow((limit + kGritMargin) * (limit + kGritMargin));
    b.dabMask.allocateOrThrow(limit * limit);
    // Four entries for each dab pixel, where the mask has one.
    brushResources().blendBuffer.allocateOrThrow(limit * limit * 4);
}

void releaseDabBuffers() noexcept {
    BrushState& b = brushState();
    brushResources().texture.reset();
    brushResources().blendBuffer.reset();
    b.dabMask.reset();
    for (auto& g : b.grit)
        g.reset();
}

void buildRandomTables() {
    EngineState& s = state();
    BrushState& b = s.brush;
    // Fresh patterns are empty everywhere (255); no pattern is current until the next
    // pattern change or tool set.
    for (auto& g : b.grit)
        if (g) std::memset(g.data(), 0xFF, g.bytes());
    b.currentGrit = GritPosition{};
    // A size above the new limit would run past the mask, the patterns and the blend buffer.
    if (b.size > s.picture.dabLimit) identityScale(std::max(s.picture.dabLimit, 0));
    // Both builds reseed with the stored seed, so the tables come from the same draws under
    // different moduli: a draw of 300 puts 45 in the first and 46 in the second.
    makeRandArrayByte(b.randArray255, 255, kRandomTableLength);
    makeRandArrayByte(b.randArray254, 254, kRandomTableLength);
}

// With the tables gone buildRandomGrit throws, so a tool with a nonzero grit size cannot be set
// until they are built again.
void releaseRandomTables() noexcept {
    deleteRandArrayByte(brushState().randArray255);
    deleteRandArrayByte(brushState().randArray254);
    brushState().currentGrit = GritPosition{};
}

} // namespace cvx::brush
