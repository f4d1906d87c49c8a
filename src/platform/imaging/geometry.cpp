// Crop, quarter turns and flips. Pixels move as whole units of their size; nothing is
// interpreted, so every pixel size behaves alike.
#include <algorithm>
#include <cstring>

#include "platform/imaging/imaging.h"
#include "platform/imaging/pixel_size.h"

namespace cvx::platform::imaging {

using detail::validPair;
using detail::withPixelSize;

namespace {

// Rotation in square tiles so that both images are walked with short strides.
constexpr int32_t kTile = 64;

// dst(x, y) = src(mapX(x, y), mapY(x, y)) for a quarter or half turn.
template <int B, class Map>
void rotateTiles(const ConstImageView& src, const ImageView& dst, Map map) noexcept {
    // Each step along x in a quarter turn moves one whole source row, so a full destination row
    // would touch up to src.height rows. Tiles cap that at 64 rows at a time, and the std::min
    // bounds cut the last tile short when a side is not a multiple of 64.
    for (int32_t ty = 0; ty < dst.height; ty += kTile) {
        const int32_t yEnd = std::min(dst.height, ty + kTile);
        for (int32_t tx = 0; tx < dst.width; tx += kTile) {
            const int32_t xEnd = std::min(dst.width, tx + kTile);
            for (int32_t y = ty; y < yEnd; ++y) {
                uint8_t* d = dst.row(y);
                for (int32_t x = tx; x < xEnd; ++x) {
                    int32_t sx = 0, sy = 0;
                    // The map takes destination coordinates and hands back source ones, so each
                    // destination pixel is written exactly once and no gaps can arise.
                    map(x, y, sx, sy);
                    std::memcpy(d + static_cast<size_t>(x) * B,
                                src.row(sy) + static_cast<size_t>(sx) * B, B);
                }
            }
        }
    }
}

template <int B>
void rotate(const ConstImageView& src, const ImageView& dst, int32_t code) noexcept {
    const int32_t w = src.width, h = src.height;
    switch (code) {
    case kRotateClockwise: // the source's left column becomes the top row
        rotateTiles<B>(src, dst, [h](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
            // With a 3 x 2 source (h = 2) the destination is 2 x 3: (0, 0) takes source (0, 1),
            // the bottom-left pixel, and (1, 0) takes source (0, 0).
            sx = y;
            sy = h - 1 - x;
        });
        break;
    case kRotateHalf:
        // Both images are walked along their rows here, so no tiling is needed: row y is source
        // row h - 1 - y read from right to left.
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = src.row(h - 1 - y);
            uint8_t* d = dst.row(y);
            for (int32_t x = 0; x < w; ++x)
                std::memcpy(d + static_cast<size_t>(x) * B, s + static_cast<size_t>(w - 1 - x) * B,
                            B);
        }
        break;
    // Only kRotateCounterClockwise arrives here, because quickRotateImage has already refused
    // codes outside the enum.
    default: // counter-clockwise: the source's right column becomes the top row
        rotateTiles<B>(src, dst, [w](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
            // With w = 3, destination (0, 0) takes source (2, 0), the top-right pixel, and (0, 2)
            // takes source (0, 0).
            sx = w - 1 - y;
            sy = x;
        });
        break;
    }
}

template <int B> void mirrorRows(const ImageView& img) noexcept {
    for (int32_t y = 0; y < img.height; ++y) {
        uint8_t* row = img.row(y);
        // The two indices close in from both ends, so a middle pixel stays put: width 5 swaps 0
        // with 4 and 1 with 3. Width 1 does nothing.
        for (int32_t a = 0, b = img.width - 1; a < b; ++a, --b) {
            uint8_t tmp[B];
            std::memcpy(tmp, row + static_cast<size_t>(a) * B, B);
            std::memcpy(row + static_cast<size_t>(a) * B, row + static_cast<size_t>(b) * B, B);
            std::memcpy(row + static_cast<size_t>(b) * B, tmp, B);
        }
    }
}

} // namespace

bool cropImage(const ConstImageView& src, const ImageView& dst, int32_t left, int32_t top,
               int32_t right, int32_t bottom) noexcept {
    if (!validPair(src, dst)) return false;
    // The larger coordinate is exclusive: left = 10 and right = 4 select columns 4 to 9, a width
    // of 6.
    const int32_t x0 = std::min(left, right), x1 = std::max(left, right);
    const int32_t y0 = std::min(top, bottom), y1 = std::max(top, bottom);
    // This must precede the size test: once both corners are known to lie within the source, the
    // subtractions below cannot overflow.
    if (x0 < 0 || y0 < 0 || x1 > src.width || y1 > src.height || x0 == x1 || y0 == y1) return false;
    if (dst.width != x1 - x0 || dst.height != y1 - y0) return false;
    const size_t bpp = static_cast<size_t>(src.bytesPerPixel);
    for (int32_t y = y0; y < y1; ++y)
        std::memcpy(dst.row(y - y0), src.row(y) + static_cast<size_t>(x0) * bpp,
                    static_cast<size_t>(x1 - x0) * bpp);
    return true;
}

bool quickRotateImage(const ConstImageView& src, const ImageView& dst, int32_t code) noexcept {
    // The range test relies on the rotation codes being consecutive.
    if (code < kRotateClockwise || code > kRotateCounterClockwise) return false;
    if (!validPair(src, dst)) return false;
    const bool quarter = code != kRotateHalf;
    // A quarter turn swaps the sides. The loops in rotate depend on this match, as they take their
    // bounds from either image without further checks.
    const int32_t wantW = quarter ? src.height : src.width;
    const int32_t wantH = quarter ? src.width : src.height;
    if (dst.width != wantW || dst.height != wantH) return false;
    return withPixelSize(src.bytesPerPixel, [&]<int B>() { rotate<B>(src, dst, code); });
}

bool horizontalFlipImage(const ImageView& image) noexcept {
    if (!validImage(image)) return false;
    return withPixelSize(image.bytesPerPixel, [&]<int B>() { mirrorRows<B>(image); });
}

bool verticalFlipImage(const ImageView& image) noexcept {
    if (!validImage(image)) return false;
    // Only pixel bytes are swapped; padding between the end of a row and the stride is left alone.
    const size_t rowBytes = static_cast<size_t>(image.width) * image.bytesPerPixel;
    // Swapping in pieces through a fixed stack buffer handles rows of any length without
    // allocating. A row of 10000 bytes goes as 4096, 4096 and 1808.
    constexpr size_t kPiece = 4096;
    uint8_t tmp[kPiece];
    for (int32_t a = 0, b = image.height - 1; a < b; ++a, --b) {
        uint8_t* ra = image.row(a);
        uint8_t* rb = image.row(b);
        for (size_t off = 0; off < rowBytes; off += kPiece) {
            const size_t n = std::min(kPiece, rowBytes - off);
            std::memcpy(tmp, ra + off, n);
            std::memcpy(ra + off, rb + off, n);
            std::memcpy(rb + off, tmp, n);
        }
    }
    return true;
}

} // namespace cvx::platform::imaging
