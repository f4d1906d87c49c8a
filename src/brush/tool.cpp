/*
 * Applies a tool's settings to the brush state and rebuilds the grit patterns and dab mask that
 * follow from them. setTool reseeds the generator, stores the settings, makes random grit, loads a
 * grit image if one is named, and takes the mask from an image or, failing that, draws a disc. It
 * needs the picture's dab buffers, and for random grit also the two random tables; without them it
 * throws std::bad_alloc with the new settings already stored.
 */
#include "brush/tool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "brush/grit_image.h"
#include "brush/random.h"
#include "brush/settings.h"
#include "engine/state.h"

namespace cvx::brush {
namespace {

// A one-character path counts as none. The second byte is read only after the first proves not to
// be the terminator.
bool hasPath(const char* p) noexcept {
    return p && p[0] != '\0' && p[1] != '\0';
}

} // namespace

uint32_t isqrt(uint64_t n) noexcept {
    // The floating-point root is a first guess, since a large n loses low bits as a double; the
    // loops move it to the exact floor, so 24 gives 4 and 25 gives 5.
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
    while (r * r > n)
        --r;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return static_cast<uint32_t>(r);
}

uint16_t maskValue(float v) noexcept {
    if (!(v > 0.0f)) return 0; // negatives and NaN
    // Limits come before the cast because converting a float beyond the uint16_t range is
    // undefined.
    if (v >= 65535.0f) return 65535;
    return static_cast<uint16_t>(v);
}

void buildDiscMask() noexcept {
    BrushState& b = brushState();
    const int32_t w = state().picture.dabLimit;
    const int32_t size = b.size;
    const float radius = static_cast<float>(size) * 0.5f;
    const int32_t half = size / 2;
    const bool soft = b.softness > 0;
    const float band = (static_cast<float>(b.softness) / 255.0f) * radius;
    const float inner = radius - band;
    uint16_t* mask = b.dabMask.data();
    for (int32_t r = 0; r < size; ++r) {
        for (int32_t c = 0; c < size; ++c) {
            const int64_t dx = c - half, dy = r - half;
            // The distance is rounded down to a whole number. At size 10 the centre is index 5, so
            // column 0 is at least 5 away, not below the radius of 5, and stays unwritten.
            const uint32_t d = isqrt(static_cast<uint64_t>(dx * dx + dy * dy));
            const float df = static_cast<float>(d);
            if (!(df < radius)) continue;
            float m = 65535.0f;
            // Size 100 with softness 51 gives radius 50, band 10 and inner 40; distance 45 then
            // yields 32767.5, stored as 32767 at opacity 1.
            if (soft && df > inner)
                m = std::clamp((band - (df - inner)) / band * 65535.0f, 0.0f, 65535.0f);
            // Inversion acts only inside the radius; pixels outside were skipped above and keep
            // the 0 setTool gave them.
            if (b.invert) m = std::fabs(std::trunc(m - 65535.0f));
            mask[static_cast<std::size_t>(r) * static_cast<std::size_t>(w) + c] =
                maskValue(m * b.opacity);
        }
    }
}

void buildRandomGrit() {
    BrushState& b = brushState();
    const RandomBytes& t255 = b.randArray255;
    const RandomBytes& t254 = b.randArray254;
    if (t255.bytes.empty() || t254.bytes.empty()) throw std::bad_alloc();
    const uint64_t len255 = t255.bytes.size();
    const uint64_t len254 = t254.bytes.size();
    // Must be above 0, or the row and column loops would not advance; setTool raises negative
    // sizes to 0 and skips this method for 0.
    const int64_t g = b.gritSize;
    const int64_t span = static_cast<int64_t>(b.size) + kGritMargin;
    const std::size_t w = static_cast<std::size_t>(state().picture.dabLimit);
    // Start factors: a band's bytes begin at a random place of the tables; every index wraps
    // at the table's end.
    const uint64_t g2 = 2 * static_cast<uint64_t>(g);
    // For 1,000,000 bytes and a cell side of 10 the factor is 30, so the largest draw, 32767,
    // starts at 983010.
    const uint64_t aFactor = len255 > g2 ? (len255 - g2) / 32767 : 0;
    const uint64_t bFactor = len255 > static_cast<uint64_t>(g) ? (len255 - g) / 32767 : 0;
    const uint8_t* bytes255 = t255.bytes.data();
    const uint8_t* bytes254 = t254.bytes.data();
    const uint32_t cellLevel = static_cast<uint32_t>(std::max(b.gritCellLevel, 0));
    const uint32_t pixelLevel = static_cast<uint32_t>(std::max(b.gritPixelLevel, 0));

    for (int k = 0; k < kGritPatterns; ++k) {
        uint8_t* pattern = b.grit[static_cast<std::size_t>(k)].data();
        std::memset(pattern, 0xFF, b.grit[static_cast<std::size_t>(k)].bytes());
        for (int64_t row0 = 0; row0 < span; row0 += g) {
            // Each band takes two draws, this one first. Changing their number or order would
            // change the grit that a given seed produces.
            uint64_t a = static_cast<uint64_t>(drawRandom()) * aFactor % len255;
            uint64_t bi = static_cast<uint64_t>(drawRandom()) * bFactor % len254;
            auto nextA = [&]() noexcept {
                const uint8_t v = bytes255[a];
                if (++a == len255) a = 0;
                return v;
            };
            const int64_t rows = std::min(g, span - row0);
            for (int64_t col0 = 0; col0 < span; col0 += g) {
                // Table bytes are 0..254, so level 0 skips every cell and 255 fills every cell. A
                // skipped cell uses one byte, a filled one a further byte per pixel.
                if (nextA() >= cellLevel) continue;
                // The whole cell shares this value, 0..253, which cannot be mistaken for the 255
                // of an empty pixel.
                const uint8_t v = bytes254[bi];
                if (++bi == len254) bi = 0;
                const int64_t cols = std::min(g, span - col0);
                for (int64_t i = 0; i < rows; ++i) {
                    uint8_t* row = pattern + static_cast<std::size_t>(row0 + i) * w;
                    for (int64_t j = 0; j < cols; ++j)
                        if (nextA() < pixelLevel) row[col0 + j] = v;
                }
            }
        }
    }
    // The last pattern built is the current one.
    b.drawingLength = b.gritLength;
    b.currentGrit = GritPosition{kGritPatterns - 1, 0, 0};
}

void setTool(const ToolSettings& t) {
    BrushState& b = brushState();
    seedRandom(b.randomSeed);
    b.opacity = t.opacity;
    b.gritSize = std::max(t.gritSize, 0); // a negative cell side means no grit
    b.gritCellLevel = t.gritCellLevel;
    b.gritPixelLevel = t.gritPixelLevel;
    b.softness = static_cast<uint8_t>(t.softness);
    b.colorVary = t.colorVary;
    b.gritLength = t.gritLength;
    b.blendStrength = t.blendStrength;
    b.blendPrimaryColorStrength = t.blendPrimaryColorStrength;
    b.blendRemix = static_cast<uint8_t>(t.blendRemix);
    b.invert = static_cast<uint8_t>(t.invert);
    b.mixMode = 32;

    // Must precede the builders below, which write into the buffers without checking their sizes.
    if (!dabBuffersReady()) throw std::bad_alloc();

    if (b.gritSize != 0) buildRandomGrit();
    if (hasPath(t.gritImage)) gritFromImage(t.gritImage);

    // The disc builder leaves pixels outside its radius alone, so without this clearing the
    // previous mask would show there.
    if (b.dabMask) std::memset(b.dabMask.data(), 0, b.dabMask.bytes());
    if (!(hasPath(t.brushImage) && maskFromImage(t.brushImage, t.brushImageEffectValue)))
        buildDiscMask();

    // The rests follow the strengths by the single setters' rule.
    setBlendStrength(b.blendStrength);
    setBlendPrimaryColorStrength(b.blendPrimaryColorStrength);
    clearOneShotFlags();
}

} // namespace cvx::brush
