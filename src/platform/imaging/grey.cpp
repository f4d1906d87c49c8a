/*
 * Validates both images, then turns each colour pixel into one grey byte with integer weights, row
 * by row.
 */
#include "platform/imaging/grey.h"

namespace cvx::platform::imaging {

bool imageToGrayScale8Bit(const ConstImageView& rgb, const ImageView& grey) noexcept {
    if (!validImage(rgb) || !validImage(grey)) return false;
    if (rgb.bytesPerPixel != 3 && rgb.bytesPerPixel != 4) return false;
    if (grey.bytesPerPixel != 1 || grey.width != rgb.width || grey.height != rgb.height)
        return false;
    const int32_t bpp = rgb.bytesPerPixel;
    for (int32_t y = 0; y < rgb.height; ++y) {
        const uint8_t* s = rgb.row(y);
        uint8_t* d = grey.row(y);
        // The weights add up to 256, so white gives 255 * 256 >> 8 = 255 and the sum cannot exceed
        // a byte.
        for (int32_t x = 0; x < rgb.width; ++x, s += bpp)
            d[x] = static_cast<uint8_t>((77u * s[0] + 150u * s[1] + 29u * s[2]) >> 8);
    }
    return true;
}

} // namespace cvx::platform::imaging
