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
#include <span>

#include "base/catalogue.h"
#include "platform/imaging/image.h"

namespace cvx::platform::imaging {

// Start-up and shut-down. Both return true and may be repeated in any order.
bool initialize() noexcept;
bool exit() noexcept;

// ---- Resampling: src to dst at dst's size, same pixel size ----

// The fixed methods by their own names (the rows of kResizeMethods below reach the same code).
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

// ---- Resize methods: one row each ----

// How a method plans each axis. Area, Nearest and Bilinear have fixed weights; Bicubic
// samples its kernel at the source position (taps within the support on each side); Filter
// widens its kernel by the scale when shrinking.
enum class ResizeKind : uint8_t { Area, Nearest, Bilinear, Bicubic, Filter };

// A kernel's value at signed offset t, 0 outside its support.
using Kernel = double (*)(double t) noexcept;

// Kernels of the resize methods. The box covers [-0.5, 0.5), so that boxes side by side
// tile the line; every other kernel is even and 0 from |t| = support on.
namespace kernel {
double box(double t) noexcept;
double triangle(double t) noexcept;
double hamming(double t) noexcept;
double gaussian(double t) noexcept;
double bell(double t) noexcept;
double bSpline(double t) noexcept;
double cubic1(double t) noexcept;  // Keys, a = -1
double cubic2(double t) noexcept;  // Keys, a = -0.75
double bicubic(double t) noexcept; // Keys, a = -0.5
double lanczos3(double t) noexcept;
double mitchell(double t) noexcept;
double sinc(double t) noexcept;
double hermite(double t) noexcept;
double hanning(double t) noexcept;
double catrom(double t) noexcept;
} // namespace kernel

struct ResizeMethod {
    const char* name; // as CVX_IPLResize matches it: exactly, case included
    ResizeKind kind;
    Kernel kernel;  // Bicubic and Filter only
    double support; // half-width of the kernel, for Bicubic a whole number
};

// Adding a method is one row here (and, for a new kernel, its function in resample.cpp).
inline constexpr ResizeMethod kResizeMethods[] = {
    {"Area Average", ResizeKind::Area, nullptr, 0.0},
    {"Nearest Neighbor", ResizeKind::Nearest, nullptr, 0.0},
    {"Bilinear", ResizeKind::Bilinear, nullptr, 0.0},
    {"Bicubic", ResizeKind::Bicubic, kernel::bicubic, 2.0},
    {"Box", ResizeKind::Filter, kernel::box, 0.5},
    {"Triangle", ResizeKind::Filter, kernel::triangle, 1.0},
    {"Hamming", ResizeKind::Filter, kernel::hamming, 1.0},
    {"Gaussian", ResizeKind::Filter, kernel::gaussian, 1.5},
    {"Bell", ResizeKind::Filter, kernel::bell, 1.5},
    {"B-Spline", ResizeKind::Filter, kernel::bSpline, 2.0},
    {"Cubic 1", ResizeKind::Filter, kernel::cubic1, 2.0},
    {"Cubic 2", ResizeKind::Filter, kernel::cubic2, 2.0},
    {"Lanczos3", ResizeKind::Filter, kernel::lanczos3, 3.0},
    {"Mitchell", ResizeKind::Filter, kernel::mitchell, 2.0},
    {"Sinc", ResizeKind::Filter, kernel::sinc, 4.0},
    {"Hermite", ResizeKind::Filter, kernel::hermite, 1.0},
    {"Hanning", ResizeKind::Filter, kernel::hanning, 1.0},
    {"Catrom", ResizeKind::Filter, kernel::catrom, 2.0},
};
static_assert(catalogue::namesAreSound(kResizeMethods), "every resize method needs its own name");

// The method named exactly `name`, or nullptr (also for a null name).
constexpr const ResizeMethod* findResizeMethod(const char* name) noexcept {
    return catalogue::findByName(std::span<const ResizeMethod>(kResizeMethods), name);
}
// Runs fn(context, y0, y1) over bands covering rows 0..rows (each at least minRows rows),
// possibly at once on several threads, and returns when all are done: the shape of the
// engine's worker pool, which callers pass in (this component starts no thread itself).
using RowRunner = void (*)(int64_t rows, int64_t minRows,
                           void (*fn)(void* context, int64_t y0, int64_t y1) noexcept,
                           void* context) noexcept;

// Resamples src to dst's size by `method`; false as for the operations above, and for a
// kernel kind without a kernel or a positive support. With a `runner`, bands of destination
// rows are computed through it, each band with its own working rows, giving the same bits as
// one pass; working memory that fails in one band then returns false with dst partly
// written.
bool resample(const ConstImageView& src, const ImageView& dst, const ResizeMethod& method,
              RowRunner runner = nullptr) noexcept;

// The same resampling as `resample` of the 4-byte image of the high bytes, bit for bit, on
// "high-byte" images: 8-byte pixels of four 16-bit channels whose high bytes carry 8-bit
// values (low bytes are ignored). Each result channel v is written as v << 8 (low bytes 0),
// so 16-bit layers resample without an 8-bit copy on either side. False as for `resample`,
// and for a pixel size other than 8.
bool resampleHighBytes(const ConstImageView& src, const ImageView& dst, const ResizeMethod& method,
                       RowRunner runner = nullptr) noexcept;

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

// ---- Polygon warp ----

struct Point {
    int32_t x, y;
};
// The 3 x 3 homography (h[8] = 1) taking from[i] onto to[i], solved by Gauss-Jordan
// elimination with partial pivoting; false when singular or not finite. The warp below
// steps its sums along each row.
bool homography(const Point from[4], const Point to[4], double h[9]) noexcept;
// The projective map that takes the four source corners onto the four destination corners,
// rendered into dst (4 bytes a pixel, any size): every dst pixel whose mapped-back point lies
// within src's pixel centres takes its bilinear sample (positions rounded to 1/2048 pixel,
// integer weights, rounded to nearest); the rest keep what dst held. A point that maps onto a
// pixel centre takes that pixel exactly, so identical corners copy src.
// Corners with two on one point or three on a line map nothing and succeed. False for
// unusable or overlapping images or differing pixel sizes.
bool polygonWarpImage(const ConstImageView& src, const ImageView& dst, const Point srcCorners[4],
                      const Point dstCorners[4]) noexcept;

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
