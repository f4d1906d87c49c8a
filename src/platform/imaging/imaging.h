// The imaging component: start-up, resampling, geometry and overlay on the images of
// image.h. Every operation validates its images first and returns false without writing
// anything when they are not usable (null pixels, a side below 1, a stride shorter than a
// row, an unsupported pixel size, pixel sizes that differ, or overlapping source and
// destination memory). All operations work with or without initialize().
//
// Resampling treats each channel independently (alpha too, not premultiplied): 1-, 3- and
// 4-byte pixels carry 8-bit channels, 2- and 8-byte pixels 16-bit channels (native byte
// order). Results are rounded half up and clamped to the channel range.
#pragma once

#include <cstdint>

#include "platform/imaging/image.h"

namespace cvx::platform::imaging {

// Start-up and shut-down. Both return true and may be repeated in any order.
bool initialize() noexcept;
bool exit() noexcept;

// ---- Resampling: src to dst at dst's size, same pixel size ----

// Every resampling method below has this shape, so callers can pick one from a table.
using Resampler = bool (*)(const ConstImageView& src, const ImageView& dst) noexcept;

// Area average: each destination pixel is the mean of the source area it covers, every
// source pixel weighted by its overlap.
bool decimateImage(const ConstImageView& src, const ImageView& dst) noexcept;
// Nearest neighbour: destination i takes source ((2i + 1) * srcSize) / (2 * dstSize).
bool simpleResampleImage(const ConstImageView& src, const ImageView& dst) noexcept;
// Bilinear, point-sampled (two taps per axis at every scale, edges clamped).
bool resizeImage(const ConstImageView& src, const ImageView& dst) noexcept;
// Bicubic (Keys a = -0.5), point-sampled (four taps per axis, edges clamped).
bool resizeImageBicubic(const ConstImageView& src, const ImageView& dst) noexcept;

// Filter codes of resizeFilterImage; the kernel widens by the scale when shrinking.
enum FilterCode : int32_t {
    kFilterBox = 0,
    kFilterTriangle = 1,
    kFilterHamming = 2,
    kFilterGaussian = 3,
    kFilterBell = 4,
    kFilterBSpline = 5,
    kFilterCubic1 = 6,
    kFilterCubic2 = 7,
    kFilterLanczos3 = 8,
    kFilterMitchell = 9,
    kFilterSinc = 10,
    kFilterHermite = 11,
    kFilterHanning = 12,
    kFilterCatrom = 13,
};
inline constexpr int32_t kFilterCount = 14;

// Separable filtered resampling with filter `code` (0..13); any other code fails.
bool resizeFilterImage(const ConstImageView& src, const ImageView& dst, int32_t code) noexcept;
// Kernel value k(t) of a filter (0 for an unknown code) and its support (0 when unknown).
double filterKernel(int32_t code, double t) noexcept;
double filterSupport(int32_t code) noexcept;

// ---- Geometry ----

// Copies the rectangle between the corners (left, top) and (right, bottom), given either
// way round, into dst, whose size must be the rectangle's; the rectangle must lie inside src
// and hold at least one pixel.
bool cropImage(const ConstImageView& src, const ImageView& dst, int32_t left, int32_t top,
               int32_t right, int32_t bottom) noexcept;

// Rotation codes of quickRotateImage.
enum RotationCode : int32_t {
    kRotateClockwise = 0,        // quarter turn clockwise; dst is src.height x src.width
    kRotateHalf = 1,             // half turn; dst is src's size
    kRotateCounterClockwise = 2, // quarter turn counter-clockwise; dst is src.height x src.width
};
bool quickRotateImage(const ConstImageView& src, const ImageView& dst, int32_t code) noexcept;
// Mirror in place: left to right, top to bottom.
bool horizontalFlipImage(const ImageView& image) noexcept;
bool verticalFlipImage(const ImageView& image) noexcept;

// ---- Overlay ----

enum OverlayFlag : int32_t {
    kOverlayReplace = 0, // the clipped rectangle becomes src (mixed by opacity below 1)
    kOverlayAlpha = 1,   // src is laid on by its alpha times opacity (4- and 8-byte pixels;
                         // other sizes have no alpha and behave as kOverlayReplace)
};
// Places src with its top-left corner at (x, y) of dst, clipped to dst at any offset (a
// rectangle wholly outside writes nothing and succeeds). Opacity is 0..1 (clamped); NaN,
// an unknown flag or differing pixel sizes fail.
bool overlayImage(const ImageView& dst, const ConstImageView& src, int32_t x, int32_t y,
                  double opacity, int32_t flag) noexcept;

// True when the memory of two images overlaps.
bool imagesOverlap(const ConstImageView& a, const ConstImageView& b) noexcept;

} // namespace cvx::platform::imaging
