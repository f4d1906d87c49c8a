// The effects component: filters, noise, tints, artistic looks and warping transforms on
// the 8-bit images of platform/imaging/image.h (3 or 4 bytes a pixel unless said).
//
// Common rules:
// - Channel selection: 15 works on all four channels, any other value on the colour
//   channels only (alpha kept, or copied from the source where a call writes another image).
// - Neighbourhoods replicate the edge pixels, so filters keep a uniform image exactly; a
//   "radius r" is the (2r + 1) x (2r + 1) square. Radii, sizes and counts are clamped to
//   0..the image's larger side (a negative one counts as 0); percentages to 0..100.
// - Results round to nearest and clamp to 0..255.
// - A call writing a second image needs it to have the source's size and pixel size and not
//   to overlap it. Every call returns false, writing nothing, for unusable images or NaN.
// - Noise and random looks draw from one generator of the component, seeded with a fixed
//   value at load and by initialize(); seed() sets it.
#pragma once

#include <cstdint>

#include "platform/imaging/image.h"

namespace cvx::platform::effects {

using platform::kAllChannels;

// Prepares the component and reseeds the generator with its fixed seed; true when ready
// (always, and again on every call).
bool initialize() noexcept;
void seed(uint32_t value) noexcept;

// ---- Tone and colour (in place) ----

// Each colour channel becomes luminance x D / 255, D the channel's byte of `colour`.
bool duotoneImage(const ImageView& image, uint32_t colour) noexcept;
// Colour channels become 255 - v.
bool invertImage(const ImageView& image) noexcept;
// Colour channels take four levels: 85 x round(3 v / 255).
bool posterizeRGB(const ImageView& image) noexcept;
// Colour channels of 128 or more become 255 - v.
bool solarizeImage(const ImageView& image) noexcept;
// Each selected channel becomes 255 when lo <= v <= hi, else 0.
bool thresholdFilter(const ImageView& image, int32_t lo, int32_t hi, int32_t channels) noexcept;
// Rotates the hue by `degrees` (0 none, 180 turns red into cyan), lightness and saturation
// kept.
bool adjustTint(const ImageView& image, int32_t degrees) noexcept;
// Softens (3x3 mean) and lightens the colour by t (0 none, 1 full): bit 0 of `bits` softens
// by the 5x5 mean instead, bit 1 lightens towards white by t / 2 more.
bool watercolorTintRGB(const ConstImageView& src, const ImageView& dst, double t,
                       int32_t bits) noexcept;

// ---- Blur and sharpen (src to dst) ----

// Box blur of radius r mixed with the source: mix 0 keeps the source, 1 the blur.
bool blurImage(const ConstImageView& src, const ImageView& dst, int32_t radius, double mix,
               int32_t channels) noexcept;
// Mode 0: the mean along a line at `angle` degrees through each pixel; 1 (radial): along an
// arc round the centre; 2 (zoom): along the ray from the centre. The line reaches `length`
// pixels each way; `strength` percent mixes it with the source (0 keeps the source). All
// four channels.
bool motionBlur(const ConstImageView& src, const ImageView& dst, double angle, double length,
                int32_t strength, int32_t mode) noexcept;
// v + (v - mean of radius r) x strength (strength 0..10; 0 or r 0 copies).
bool sharpenImage(const ConstImageView& src, const ImageView& dst, int32_t radius, double strength,
                  int32_t channels) noexcept;

// ---- Filters (src to dst unless in place) ----

// The window statistic of radius r per selected channel. Geometric and harmonic mean are 0
// for a window holding 0; midpoint is (max + min) / 2.
bool arithmeticMeanFilter(const ConstImageView& src, const ImageView& dst, int32_t radius,
                          int32_t channels) noexcept;
bool geometricMeanFilter(const ConstImageView& src, const ImageView& dst, int32_t radius,
                         int32_t channels) noexcept;
bool harmonicMeanFilter(const ConstImageView& src, const ImageView& dst, int32_t radius,
                        int32_t channels) noexcept;
bool maximumFilter(const ConstImageView& src, const ImageView& dst, int32_t radius,
                   int32_t channels) noexcept;
bool minimumFilter(const ConstImageView& src, const ImageView& dst, int32_t radius,
                   int32_t channels) noexcept;
bool midpointFilter(const ConstImageView& src, const ImageView& dst, int32_t radius,
                    int32_t channels) noexcept;
bool medianCutImage(const ConstImageView& src, const ImageView& dst, int32_t radius,
                    int32_t channels) noexcept;
// Median of radius r where a pixel differs from it by more than `threshold`, mixed with the
// source by `amount` (0..1); a lone speck vanishes, flat areas stay.
bool dustAndScratches(const ConstImageView& src, const ImageView& dst, int32_t radius,
                      int32_t threshold, double amount, int32_t channels) noexcept;

// ---- Noise (in place, colour channels) ----

// Adds noise of the given variance (8-bit units; 0 leaves the image as it is); with `mono`
// nonzero one draw per pixel serves all three colour channels (grey stays grey).
bool addGaussianNoise(const ImageView& image, double variance, int32_t mono) noexcept;
bool addNegativeExpNoise(const ImageView& image, double variance, int32_t mono) noexcept;
bool addRayleighNoise(const ImageView& image, double variance, int32_t mono) noexcept;
bool addUniformNoise(const ImageView& image, double variance, int32_t mono) noexcept;
// `percent` of the pixels (100: all; drawn with a generator seeded by `seed`) take `colour`.
bool generateColoredNoise(const ImageView& image, uint32_t colour, int32_t percent,
                          int32_t seed) noexcept;
// Grey planes (1 byte a pixel): fractal value noise of `octaves` octaves, base cell size
// `scale` pixels and `persistence` per octave; Perlin gradient noise with persistence p.
bool generateHugoNoise(const ImageView& plane, int32_t octaves, double scale,
                       double persistence) noexcept;
bool generatePerlinNoise(const ImageView& plane, double persistence) noexcept;
// Canny edges of a grey plane into another: 255 on an edge, 0 elsewhere; sigma of the
// smoothing, high and low gradient thresholds as fractions of the largest gradient.
bool cannyEdgeDetector(const ConstImageView& grey, const ImageView& edges, double sigma,
                       double high, double low) noexcept;

// ---- Artistic ----

// Most frequent intensity in radius r (r <= 0 copies), `levels` intensity bins (at least 2);
// the pixel takes the mean colour of that bin. Bit 0 of `bits` weights by the alpha-free
// luminance instead of the mean channel; bit 1 keeps the centre pixel when it is in the bin.
bool oilPaintRGB(const ConstImageView& src, const ImageView& dst, int32_t radius, int32_t levels,
                 int32_t bits) noexcept;
// Dots of `size` pixels on white, drawn where the drawn level falls below the darkness;
// `density` percent of the candidate points are drawn (seeded by `seed`).
bool stipple(const ConstImageView& src, const ImageView& dst, int32_t density, int32_t seed,
             int32_t size) noexcept;
// d x d cells (d at least 1) each become a disc of ink on white whose area follows the
// cell's darkness per colour channel; `mode` 1 squares instead of discs.
bool halftoneImage(const ImageView& image, int32_t cell, int32_t mode) noexcept;
// d x d cells from (0, 0) take their mean (all channels); d = 1 leaves the image.
bool mosaicImage(const ImageView& image, int32_t cell) noexcept;
// Lights a bevel of `width` pixels along the image border: the top-left band brightened
// by `light` (0..255) and the bottom-right darkened by `dark`, faded over the width.
bool shadeBevelEdge(const ImageView& image, int32_t width, double light, double dark) noexcept;
// Cracks of `size` pixels cell size (seeded), darkened; `flag` nonzero draws them lighter.
bool crackleRGB(const ConstImageView& src, const ImageView& dst, int32_t seed, int32_t size,
                int32_t flag) noexcept;
// The picture laid over its shadow: an image of the source's size whose pixels are the
// source over a black shadow of its alpha, blurred by `softness` and offset by `distance`
// along `angle` degrees (0 to the right, 90 down). Empty on failure.
OwnedImage dropShadow(const ConstImageView& src, int32_t distance, int32_t softness,
                      int32_t angle) noexcept;
// A fingerprint-like ridge pattern over a grey plane: ridges of `spacing` pixels (at least 2)
// following the grey's gradient, `count` ridges of contrast; `flag` inverts.
bool fingerprint(const ConstImageView& grey, const ImageView& out, double spacing, int32_t count,
                 int32_t flag) noexcept;
// Gauze: a woven veil of threads (thread strength g1, spacing g2 and blur g3, 0..1), seeded.
bool gauzyRGB(const ConstImageView& src, const ImageView& dst, double g1, double g2, double g3,
              int32_t seed) noexcept;
// Short strokes of the source's colour, drawn in random directions (seeded) over white;
// `strength` is the stroke length; `flag` nonzero over the source instead of white.
bool scribble(const ConstImageView& src, const ImageView& dst, int32_t seed, int32_t flag,
              int32_t strength) noexcept;

} // namespace cvx::platform::effects

namespace cvx::platform::effects {

// ---- Transform list ----
// A list of geometric transforms that transformProcess renders an image through: each
// destination pixel takes the source point that the list maps it back to (last transform
// first), and a pixel mapping outside the source, or onto nothing, takes `colour` (RGBA
// packed, alpha in bits 24-31). Every add call takes the image size first and returns false
// for a size below 1, a NaN or infinite parameter, or when memory runs out. Lengths (radii,
// amplitudes, wavelengths) below 0 act as 0 and are limited to four times the larger side;
// wavelengths below 1 act as 1. A centre offset (ox, oy) is measured from the picture centre
// in half pixels of the picture's span: -W puts the centre on the left edge, W on the right.
// Each kind's neutral setting (radius, amplitude or angle 0) maps every pixel onto itself.

// Empties the list.
void clearAllTransforms() noexcept;
// A shift by (dx, dy). Edge 1 wraps round the picture, edge 2 repeats the edge pixels, any
// other value leaves what comes in from outside empty.
bool addOffsetTransform(int32_t width, int32_t height, double dx, double dy,
                        int32_t edge = 0) noexcept;
// The picture squeezed into the centred ellipse of the given width and height (inverse 1:
// the ellipse stretched out to the picture).
bool addEllipticalTransform(int32_t width, int32_t height, double ellipseWidth,
                            double ellipseHeight, double ox, double oy, int32_t inverse) noexcept;
// A spherical magnifier of the radius: the centre enlarged by pi / 2, the rim in place.
bool addLensTransform(int32_t width, int32_t height, double radius, double ox, double oy) noexcept;
// Turbulent displacement of up to 4 x amount pixels; the scales are the noise's grain.
bool addMarbleTransform(int32_t width, int32_t height, double amount, double scaleX,
                        double scaleY) noexcept;
// Pinch by `percent` (0..100) within the radius about the centre.
bool addPinchTransform(int32_t width, int32_t height, double radius, double percent, int32_t ox,
                       int32_t oy) noexcept;
// Rings of the amplitude and wavelength within the radius; fade 1 fades them to the radius.
bool addRippleTransform(int32_t width, int32_t height, double radius, double amplitude,
                        double wavelength, double ox, double oy, int32_t fade) noexcept;
// A turn by `degrees` at the centre, fading to none at the radius (clockwise on screen).
bool addSpinTransform(int32_t width, int32_t height, double radius, double degrees, int32_t ox,
                      int32_t oy) noexcept;
// A spin whose angle varies as a sine of the distance with the wavelength.
bool addSpinWaveTransform(int32_t width, int32_t height, double radius, double degrees,
                          double wavelength, int32_t ox, int32_t oy) noexcept;
// Sine (wave) or triangle (zig-zag) displacement; direction 0 across, 1 up and down, any
// other value both.
bool addWaveTransform(int32_t width, int32_t height, double amplitude, double wavelength,
                      int32_t direction) noexcept;
bool addZigZagTransform(int32_t width, int32_t height, double amplitude, int32_t wavelength,
                        int32_t direction) noexcept;
// A fisheye bulge of the radius (mode 1: hollow).
bool addWowTransform(int32_t width, int32_t height, double radius, int32_t mode) noexcept;
// Each pixel from a pseudo-random one at most `reach` pixels away in x and y (the same
// pixel for the same place on every call), kept inside the picture.
bool addRandomTransform(int32_t width, int32_t height, double reach) noexcept;
// Each pixel moved by (g - 128) / 128 x scale pixels in x and y, g the plane's byte there
// (a copy of the width x height plane is kept).
bool bumpMapDisplacementTransform(int32_t width, int32_t height, double scale,
                                  const ConstImageView& plane) noexcept;
// Renders src through the list into dst (same size, 4 bytes a pixel). Mode 0 takes the
// nearest pixel, any other mode the bilinear sample; a point within 1e-7 of a pixel centre
// takes that pixel exactly. False for an empty list or one made for another size.
bool transformProcess(const ConstImageView& src, const ImageView& dst, int32_t mode,
                      uint32_t colour) noexcept;

// ---- Gradients ----
// A stop is four bytes (blue, green, red, transparency tau: 255 clear) and a position from 0
// to 100, stops in increasing position. A pixel's parameter t (below) picks its colour and
// tau by linear interpolation between the stops around it, padded with the end stops beyond
// them; the colour is laid over the 4-byte image, whose fourth byte is also transparency,
// at opacity o = (1 - tau / 255) x `opacity`: with ad = 1 - tau_d / 255 and
// a = o + ad (1 - o), c = round((o C + ad (1 - o) c) / a) (kept when a = 0) and
// tau_d = round(255 (1 - a)). False for a count below 1, a zero axis or radius, or NaN.

// t = 100 x the projection of the pixel's centre on the axis from the centre of pixel
// (x0, y0) to that of (x1, y1), as a share of the axis.
bool gradientFillImageLinear(const ImageView& image, double x0, double y0, double x1, double y1,
                             const uint8_t* stopColours, const double* stopPositions, int32_t count,
                             int32_t flag, double opacity, int32_t reserved) noexcept;
// t = 100 x the distance of the pixel's centre from the centre of pixel (cx, cy) / radius.
bool gradientFillImageRadial(const ImageView& image, double radius, double cx, double cy,
                             const uint8_t* stopColours, const double* stopPositions, int32_t count,
                             int32_t flag, double opacity, int32_t reserved) noexcept;

// ---- Push warp ----
// dst (same size as src, 4 bytes a pixel) becomes src pushed from (x0, y0) to (x1, y1):
// with d = (x1 - x0, y1 - y0) and R = 2 |d|, a pixel at distance r < R from (x1, y1) reads
// src bilinearly at itself - w d, w = (1 - (r / R)^2)^2, coordinates clamped to the image,
// rounded half up; every other pixel (and every pixel when d = 0) is copied.
bool pushImage(const ConstImageView& src, const ImageView& dst, int32_t x0, int32_t y0, int32_t x1,
               int32_t y1, int32_t reserved) noexcept;

} // namespace cvx::platform::effects
