/*
 * Makes a layer into a blob by rewriting its alpha from lightness, and blurs the paint layer's
 * alpha through byte planes. Both work in place on four-value 16-bit pixels with alpha last, and
 * return silently when the layer cannot be used.
 */
#include "brush/blob.h"

#include <algorithm>
#include <new>

#include "engine/blend_modes.h"
#include "engine/picture.h"
#include "platform/imaging/filters.h"

namespace cvx::brush {
namespace {

// 1 / 65534: the distance of lightness from mid-grey as a share of the full range.
constexpr double kContrastStep = 1.5259254737998596e-05;
constexpr uint32_t kMidGrey = 32767;

} // namespace

void createBlobFromImage(int32_t layer, int32_t keepColor) noexcept {
    LayerRecord* l = layerWithPixelsAt(layer);
    if (!l) return;
    uint16_t* px = l->pixels.data();
    const std::size_t n = std::min(area(l->width, l->height) * 4, l->pixels.size()) / 4;
    for (std::size_t i = 0; i < n; ++i, px += 4) {
        // Taken before the colour is overwritten, because the new alpha below is derived from the
        // original lightness.
        const uint32_t lightness = blend::lightness(px[0], px[1], px[2]);
        if (keepColor != 1) {
            px[0] = px[1] = px[2] = kMidGrey;
        } else if (lightness >= kMidGrey) {
            // White gives t just over 0.5 and ends at 32766; black, in the branch below, ends at
            // 32767.
            const double t = static_cast<double>(lightness - kMidGrey) * kContrastStep;
            for (int c = 0; c < 3; ++c)
                px[c] = static_cast<uint16_t>(px[c] - px[c] * t);
        } else {
            const double t = static_cast<double>(kMidGrey - lightness) * kContrastStep;
            for (int c = 0; c < 3; ++c)
                px[c] = static_cast<uint16_t>(t * (65535 - px[c]) + px[c]);
        }
        // Lightness 65535 gives trunc(57343.125 + 8191) = 65534, so the level fits 16 bits.
        if (px[3] > kBlobThreshold)
            px[3] = static_cast<uint16_t>(lightness * 0.875 + kBlobThreshold);
    }
}

void blurPaintLayerAlpha() {
    LayerRecord* l = paintLayer();
    if (!l || l->width < 1 || l->height < 1) return;
    const std::size_t n = area(l->width, l->height);
    if (l->pixels.size() != n * 4) return;
    Buffer<uint8_t> high, blurred;
    high.allocateOrThrow(n);
    blurred.allocateOrThrow(n);
    uint16_t* px = l->pixels.data();
    for (std::size_t i = 0; i < n; ++i)
        high[i] = static_cast<uint8_t>(px[i * 4 + 3] >> 8);
    const platform::ConstImageView in(high.data(), l->width, l->height, 1, l->width);
    const platform::ImageView out{blurred.data(), l->width, l->height, 1, l->width};
    if (!platform::imaging::blurImage(in, out, 100, platform::imaging::kAllChannels)) return;
    // The test reads the unblurred byte, so nearly opaque pixels stay solid beside a softened
    // edge. A blurred byte of 255 gives 65280, not 65535.
    for (std::size_t i = 0; i < n; ++i)
        px[i * 4 + 3] = high[i] >= 240 ? 65535 : static_cast<uint16_t>(blurred[i] << 8);
}

} // namespace cvx::brush
