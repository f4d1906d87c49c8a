// Linear and radial gradients of up to any number of stops, and the push warp.
#include <cmath>

#include "platform/effects/effects.h"
#include "platform/effects/effects_util.h"

namespace cvx::platform::effects {

using namespace detail;

namespace {

// Borrows the caller's arrays, so it must not outlive them. It holds four bytes of colour per
// stop, and positions must have passed validStops.
struct Stops {
    const uint8_t* colours;
    const double* positions;
    int32_t count;

    // Colour (blue, green, red, tau) at parameter t, padded beyond the ends.
    void at(double t, double out[4]) const noexcept {
        if (t <= positions[0] || count == 1) {
            for (int k = 0; k < 4; ++k)
                out[k] = colours[k];
            return;
        }
        for (int32_t i = 1; i < count; ++i) {
            // Finds the first stop at or beyond t and blends from the one before it. Between
            // positions 0 and 100, t = 25 turns 40 and 80 into 50. Two stops at one position make
            // a hard edge: the earlier colour applies at that position and the later one just past
            // it.
            if (t > positions[i]) continue;
            const double span = positions[i] - positions[i - 1];
            const double f = span > 0.0 ? (t - positions[i - 1]) / span : 1.0;
            const uint8_t* a = colours + 4 * (i - 1);
            const uint8_t* b = colours + 4 * i;
            for (int k = 0; k < 4; ++k)
                out[k] = a[k] + (b[k] - a[k]) * f;
            return;
        }
        const uint8_t* last = colours + 4 * (count - 1);
        for (int k = 0; k < 4; ++k)
            out[k] = last[k];
    }
};

// Equal neighbouring positions are allowed, falling or non-finite ones are not. This must pass
// before Stops::at, which reads the first stop unchecked and relies on the order.
bool validStops(const uint8_t* colours, const double* positions, int32_t count) noexcept {
    if (!colours || !positions || count < 1) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!std::isfinite(positions[i]) || (i > 0 && positions[i] < positions[i - 1]))
            return false;
    return true;
}

// Lays the stop colour at t over pixel p (red, green, blue, tau) at the call's opacity.
void layOver(uint8_t* p, const Stops& stops, double t, double opacity) noexcept {
    double c[4];
    stops.at(t, c);
    // Tau is transparency: 0 is opaque and 255 clear. o is the opacity of the stop colour, ad that
    // of the pixel and a that of the result. With o = 0.5 over an opaque pixel, 200 laid over 100
    // gives 150.
    const double o = (1.0 - c[3] / 255.0) * opacity;
    const double ad = 1.0 - p[3] / 255.0;
    const double a = o + ad * (1.0 - o);
    // When both layers are fully clear there is no colour to compute and a would divide by zero,
    // so the pixel's colour is kept.
    if (a > 0.0) {
        // Stops are blue, green, red; pixels red, green, blue.
        const double C[3] = {c[2], c[1], c[0]};
        for (int k = 0; k < 3; ++k)
            p[k] = clampRound((o * C[k] + ad * (1.0 - o) * p[k]) / a);
    }
    p[3] = clampRound(255.0 * (1.0 - a));
}

// Calls parameter for each pixel in row order. The pointer moves by 4 bytes, so callers must
// refuse other pixel sizes first.
template <class T> bool fill(const ImageView& image, T parameter) noexcept {
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* p = image.row(y);
        for (int32_t x = 0; x < image.width; ++x, p += 4)
            parameter(p, x, y);
    }
    return true;
}

} // namespace

// Projects each pixel onto the line from (x0, y0) to (x1, y1), giving t = 0 at the start and 100
// at the end. The two unnamed arguments have no effect.
bool gradientFillImageLinear(const ImageView& image, double x0, double y0, double x1, double y1,
                             const uint8_t* stopColours, const double* stopPositions, int32_t count,
                             int32_t, double opacity, int32_t) noexcept {
    // Written as a negated range test so that a NaN opacity is refused as well.
    if (!validImage(image) || image.bytesPerPixel != 4 ||
        !validStops(stopColours, stopPositions, count) || !(opacity >= 0.0 && opacity <= 1.0))
        return false;
    const double ax = x1 - x0, ay = y1 - y0;
    const double len2 = ax * ax + ay * ay;
    // Coinciding end points give no direction and a zero divisor. Non-finite coordinates also
    // surface in len2 and are refused here.
    if (!std::isfinite(len2) || !(len2 > 0.0)) return false;
    const Stops stops{stopColours, stopPositions, count};
    return fill(image, [&](uint8_t* p, int32_t x, int32_t y) {
        // Pixel centres on both sides, so the half-pixel offsets cancel.
        const double t = 100.0 * ((x - x0) * ax + (y - y0) * ay) / len2;
        layOver(p, stops, t, opacity);
    });
}

bool gradientFillImageRadial(const ImageView& image, double radius, double cx, double cy,
                             const uint8_t* stopColours, const double* stopPositions, int32_t count,
                             int32_t, double opacity, int32_t) noexcept {
    if (!validImage(image) || image.bytesPerPixel != 4 ||
        !validStops(stopColours, stopPositions, count) || !(opacity >= 0.0 && opacity <= 1.0) ||
        !std::isfinite(radius) || !(radius > 0.0) || !std::isfinite(cx) || !std::isfinite(cy))
        return false;
    const Stops stops{stopColours, stopPositions, count};
    return fill(image, [&](uint8_t* p, int32_t x, int32_t y) {
        // Distance from the centre as a percentage of the radius: 30 pixels out with radius 60 is
        // t = 50.
        const double t = 100.0 * std::hypot(x - cx, y - cy) / radius;
        layOver(p, stops, t, opacity);
    });
}

// Works backwards: each destination pixel fetches its colour from src, displaced against the drag
// from (x0, y0) to (x1, y1). The displacement is full at (x1, y1) and fades to none at R, twice
// the drag length.
bool pushImage(const ConstImageView& src, const ImageView& dst, int32_t x0, int32_t y0, int32_t x1,
               int32_t y1, int32_t) noexcept {
    if (!colourPair(src, dst) || src.bytesPerPixel != 4) return false;
    const double dx = static_cast<double>(x1) - x0, dy = static_cast<double>(y1) - y0;
    const double R = 2.0 * std::hypot(dx, dy);
    const int32_t w = src.width, h = src.height;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* d = dst.row(y);
        for (int32_t x = 0; x < w; ++x, d += 4) {
            const double r = std::hypot(x - static_cast<double>(x1), y - static_cast<double>(y1));
            // Without a drag R is 0, so all pixels are copied here and the division by R below is
            // not reached.
            if (!(r < R)) {
                std::memcpy(d, src.row(y) + x * 4, 4);
                continue;
            }
            const double q = r / R;
            // Falls smoothly from 1 to 0. Halfway out q is 0.5 and wt 0.5625, so a drag of 16
            // pixels shifts by 9.
            const double wt = (1.0 - q * q) * (1.0 - q * q);
            // bilinearPixel needs a point within the pixel centres, so positions beyond the border
            // are pulled back to it.
            const double sx = std::clamp(x - wt * dx, 0.0, w - 1.0);
            const double sy = std::clamp(y - wt * dy, 0.0, h - 1.0);
            bilinearPixel(src, sx, sy, d);
        }
    }
    return true;
}

} // namespace cvx::platform::effects
