// Overlay of one image onto another at any offset, clipped to the destination.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/imaging/imaging.h"
#include "platform/imaging/pixel_size.h"

namespace cvx::platform::imaging {
namespace {

template <class T> double get(const uint8_t* p) noexcept {
    // Copying through memcpy lets 16-bit channels be read from addresses that are not aligned for
    // T.
    T v;
    std::memcpy(&v, p, sizeof(T));
    return static_cast<double>(v);
}

template <class T> void put(uint8_t* p, double v) noexcept {
    // The complement is computed as int for narrow types, so the inner cast back to T is what
    // yields 255 or 65535.
    constexpr double kMax = static_cast<double>(static_cast<T>(~T{0}));
    // Clamping comes before the rounding, so the largest value becomes 255.5 and floors to 255
    // instead of wrapping to 0.
    const T out = static_cast<T>(std::floor(std::clamp(v, 0.0, kMax) + 0.5));
    std::memcpy(p, &out, sizeof(T));
}

// Every channel of `count` channels mixed towards the source by `opacity`.
template <class T>
void mixRow(uint8_t* d, const uint8_t* s, size_t count, double opacity) noexcept {
    // Alpha, where present, is mixed like any other channel. A destination of 100 and a source of
    // 200 at opacity 0.25 give 125.
    for (size_t i = 0; i < count; ++i, d += sizeof(T), s += sizeof(T)) {
        const double dv = get<T>(d);
        put<T>(d, dv + (get<T>(s) - dv) * opacity);
    }
}

// Non-premultiplied "over" of RGBA pixels: the source's alpha times opacity covers the
// destination; colour is the coverage-weighted mean, alpha the combined coverage.
template <class T>
void layRow(uint8_t* d, const uint8_t* s, size_t pixels, double opacity) noexcept {
    constexpr double kMax = static_cast<double>(static_cast<T>(~T{0}));
    constexpr size_t kPx = 4 * sizeof(T);
    for (size_t i = 0; i < pixels; ++i, d += kPx, s += kPx) {
        const double sa = get<T>(s + 3 * sizeof(T)) / kMax * opacity;
        // Skipping keeps the destination pixel bit for bit, and it guarantees oa > 0 for the
        // division below.
        if (sa <= 0.0) continue;
        const double da = get<T>(d + 3 * sizeof(T)) / kMax;
        // What remains visible of the destination. With sa = 0.5 over an opaque pixel, under is
        // 0.5 and oa is 1, so 200 over 100 gives 150; over a fully transparent pixel the source
        // colour is taken unchanged.
        const double under = da * (1.0 - sa);
        const double oa = sa + under;
        for (int c = 0; c < 3; ++c) {
            const size_t o = static_cast<size_t>(c) * sizeof(T);
            put<T>(d + o, (get<T>(s + o) * sa + get<T>(d + o) * under) / oa);
        }
        put<T>(d + 3 * sizeof(T), oa * kMax);
    }
}

} // namespace

bool overlayImage(const ImageView& dst, const ConstImageView& src, int32_t x, int32_t y,
                  double opacity, int32_t flag) noexcept {
    if (flag != kOverlayReplace && flag != kOverlayAlpha) return false;
    // NaN has to be caught before the clamp, which would pass it through.
    if (std::isnan(opacity)) return false;
    if (!detail::validPair(src, dst)) return false;
    opacity = std::clamp(opacity, 0.0, 1.0);

    // Clip in 64 bits so that offsets near the integer limits cannot wrap.
    const int64_t x0 = std::max<int64_t>(0, x), y0 = std::max<int64_t>(0, y);
    // For x = -3, a source 10 wide and a destination 5 wide, the columns are 0 to 4 and reading
    // starts at source column 3.
    const int64_t x1 = std::min<int64_t>(dst.width, int64_t{x} + src.width);
    const int64_t y1 = std::min<int64_t>(dst.height, int64_t{y} + src.height);
    if (x0 >= x1 || y0 >= y1 || opacity == 0.0) return true;

    const int32_t bpp = dst.bytesPerPixel;
    const size_t pixels = static_cast<size_t>(x1 - x0);
    const bool wide = bpp == 2 || bpp == 8;
    const bool byAlpha = flag == kOverlayAlpha && (bpp == 4 || bpp == 8);
    for (int64_t row = y0; row < y1; ++row) {
        uint8_t* d = dst.row(static_cast<int32_t>(row)) + x0 * bpp;
        // Clipping keeps row - y and x0 - x inside the source, so the narrowing cast loses
        // nothing.
        const uint8_t* s = src.row(static_cast<int32_t>(row - y)) + (x0 - x) * bpp;
        if (byAlpha) {
            if (wide)
                layRow<uint16_t>(d, s, pixels, opacity);
            else
                layRow<uint8_t>(d, s, pixels, opacity);
        } else if (opacity == 1.0) {
            std::memcpy(d, s, pixels * static_cast<size_t>(bpp));
        } else {
            const size_t channelBytes = wide ? 2 : 1;
            // mixRow counts channels, not pixels: 10 pixels of 8 bytes make 40 channels of 2
            // bytes.
            const size_t count = pixels * static_cast<size_t>(bpp) / channelBytes;
            if (wide)
                mixRow<uint16_t>(d, s, count, opacity);
            else
                mixRow<uint8_t>(d, s, count, opacity);
        }
    }
    return true;
}

} // namespace cvx::platform::imaging
