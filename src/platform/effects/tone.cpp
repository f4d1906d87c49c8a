/*
 * Recolours images pixel by pixel. Each public effect first checks its images and returns false
 * with no pixel written if they do not qualify. The effects work in place, except the watercolour
 * one, which averages neighbours and so needs a separate destination. The hue shift goes through
 * the HSL helpers, while the others compute directly on channel bytes. A fourth channel keeps its
 * value unless the threshold is told to include it.
 */
#include <algorithm>
#include <cmath>

#include "platform/effects/effects.h"
#include "platform/effects/effects_util.h"

namespace cvx::platform::effects {

using namespace detail;

namespace {

// Runs f on the colour channels of every pixel.
template <class F> void eachColour(const ImageView& image, F f) noexcept {
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* p = image.row(y);
        for (int32_t x = 0; x < image.width; ++x, p += image.bytesPerPixel)
            for (int c = 0; c < 3; ++c)
                p[c] = f(p[c]);
    }
}

// Gives h in degrees from 0 up to 360, s and l in 0..1. For (0, 128, 255) blue is largest, so h is
// (0 - 0.502) / 1 + 4 = 3.498 sixths, about 210 degrees.
void rgbToHsl(const uint8_t* p, double& h, double& s, double& l) noexcept {
    const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    l = (mx + mn) / 2;
    const double d = mx - mn;
    // Greys have no hue, and returning here keeps the divisions by d below from dividing by zero.
    if (d <= 0) {
        h = s = 0;
        return;
    }
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // Exact comparison works because mx is a copy of one channel. The added 6 keeps reds that lean
    // to blue from getting a negative hue.
    if (mx == r)
        h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h *= 60;
}

// One channel's level over a full turn t: it climbs from p to q in the first sixth, stays at q to
// the half, falls back by two thirds and rests at p. Callers pass t at most a third outside 0..1,
// so one wrap is enough.
double hueChannel(double p, double q, double t) noexcept {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

void hslToRgb(double h, double s, double l, uint8_t* p) noexcept {
    if (s <= 0) {
        p[0] = p[1] = p[2] = clampRound(l * 255);
        return;
    }
    // q is the highest channel and pp the lowest, with l midway between them. For l = 0.5 and s =
    // 1 they are 1 and 0.
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double pp = 2 * l - q;
    const double hh = h / 360;
    p[0] = clampRound(hueChannel(pp, q, hh + 1.0 / 3) * 255);
    p[1] = clampRound(hueChannel(pp, q, hh) * 255);
    p[2] = clampRound(hueChannel(pp, q, hh - 1.0 / 3) * 255);
}

} // namespace

bool duotoneImage(const ImageView& image, uint32_t colour) noexcept {
    if (!colourImage(image)) return false;
    const uint32_t tone[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* p = image.row(y);
        for (int32_t x = 0; x < image.width; ++x, p += image.bytesPerPixel) {
            // The weights add up to 256, so the shift divides by their sum and white stays exactly
            // 255.
            const uint32_t lum = (77u * p[0] + 150u * p[1] + 29u * p[2]) >> 8;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>((lum * tone[c] + 127) / 255);
        }
    }
    return true;
}

bool invertImage(const ImageView& image) noexcept {
    if (!colourImage(image)) return false;
    eachColour(image, [](uint8_t v) { return static_cast<uint8_t>(255 - v); });
    return true;
}

bool posterizeRGB(const ImageView& image) noexcept {
    if (!colourImage(image)) return false;
    // Rounds to the nearest of 0, 85, 170 and 255: 42 gives 253 / 255 = 0, while 43 gives 256 /
    // 255 = 1 and so 85.
    eachColour(image, [](uint8_t v) { return static_cast<uint8_t>(85 * ((3 * v + 127) / 255)); });
    return true;
}

bool solarizeImage(const ImageView& image) noexcept {
    if (!colourImage(image)) return false;
    // The curve folds without a jump, as 127 and 128 both give 127.
    eachColour(image, [](uint8_t v) { return static_cast<uint8_t>(v >= 128 ? 255 - v : v); });
    return true;
}

// Both limits are inclusive and may lie outside 0..255. When lo is above hi, every channel worked
// on becomes 0.
bool thresholdFilter(const ImageView& image, int32_t lo, int32_t hi, int32_t channels) noexcept {
    if (!colourImage(image)) return false;
    const int32_t worked = workedChannels(image.bytesPerPixel, channels);
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* p = image.row(y);
        for (int32_t x = 0; x < image.width; ++x, p += image.bytesPerPixel)
            for (int c = 0; c < worked; ++c)
                p[c] = (p[c] >= lo && p[c] <= hi) ? 255 : 0;
    }
    return true;
}

bool adjustTint(const ImageView& image, int32_t degrees) noexcept {
    if (!colourImage(image)) return false;
    // The remainder keeps the sign of degrees, so -90 becomes 270. Whole turns then leave early,
    // sparing the pixels a rounding trip through HSL.
    const int32_t turn = ((degrees % 360) + 360) % 360;
    if (turn == 0) return true;
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* p = image.row(y);
        for (int32_t x = 0; x < image.width; ++x, p += image.bytesPerPixel) {
            double h, s, l;
            rgbToHsl(p, h, s, l);
            if (s <= 0) continue;
            h = std::fmod(h + turn, 360.0);
            hslToRgb(h, s, l, p);
        }
    }
    return true;
}

bool watercolorTintRGB(const ConstImageView& src, const ImageView& dst, double t,
                       int32_t bits) noexcept {
    // NaN has to be refused here because clamp would let it through.
    if (!colourPair(src, dst) || std::isnan(t)) return false;
    t = std::clamp(t, 0.0, 1.0);
    const int32_t w = src.width, h = src.height, bpp = src.bytesPerPixel;
    // Bit 0 widens the averaging window from 3x3 to 5x5; bit 1 triples the lightening.
    const int32_t r = (bits & 1) ? 2 : 1;
    const double lighten = (bits & 2) ? t * 0.75 : t * 0.25;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = src.row(y);
        uint8_t* d = dst.row(y);
        for (int32_t x = 0; x < w; ++x) {
            for (int c = 0; c < bpp; ++c) {
                const double v = s[x * bpp + c];
                if (c == 3 || t == 0) {
                    d[x * bpp + c] = s[x * bpp + c];
                    continue;
                }
                double sum = 0;
                // Clamped coordinates repeat the edge pixels, so the divisor holds at the borders
                // too. The window reads src after earlier pixels of dst are written, so the two
                // must not share memory.
                for (int32_t j = -r; j <= r; ++j)
                    for (int32_t i = -r; i <= r; ++i)
                        sum += src.row(
                            std::clamp(y + j, 0, h - 1))[std::clamp(x + i, 0, w - 1) * bpp + c];
                // With v = 100, a mean of 140 and t = 0.5, soft is 120; lightening by 0.375 then
                // gives 170.6 before rounding.
                const double soft = v + (sum / ((2 * r + 1) * (2 * r + 1)) - v) * t;
                d[x * bpp + c] = clampRound(soft + (255 - soft) * lighten);
            }
        }
    }
    return true;
}

} // namespace cvx::platform::effects
