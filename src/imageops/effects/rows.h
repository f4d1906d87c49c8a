// The built effect rows: each shapes its operation's arguments from the call's values and
// runs it through its pipeline (pipelines.h).
#pragma once

#include "imageops/effects/pipelines.h"

namespace cvx::imageops::effects::rows {

// Bit set of "Watercolor Tint" and "Oil Paint": bit 0 when F1 is 1, bit 1 when F2 is 1 (any
// other byte, 2 included, counts as off).
inline int32_t flagBits(const EffectArgs& a) noexcept {
    // With F1 = 1 and F2 = 1 the result is 3; with F1 = 2 and F2 = 1 it is 2, because the
    // comparison is with exactly 1 and not with nonzero.
    return (a.f1 == 1 ? 1 : 0) | (a.f2 == 1 ? 2 : 0);
}

// A row gets its values, buffers and operations through the context and returns nothing. When a
// step fails it simply stops, and imageProcess cannot tell that from success.
void brightnessContrast(Context& c);
void brightnessHistogramEqualize(Context& c);
void brightnessHistogramStretch(Context& c);
void brightnessHistogramStretchHsl(Context& c);
void gamma(Context& c);
void histogramEqualize(Context& c);
void histogramStretch(Context& c);
void colorize(Context& c);
void adjustHsv(Context& c);
void duotone(Context& c);
void grayscale(Context& c);
void negative(Context& c);
void posterize(Context& c);
void solarize(Context& c);
void threshold(Context& c);
void tint(Context& c);
void watercolorTint(Context& c);
// Reads S32 as the caller left it, as do the other blur rows down to zoomBlur, whereas the sharpen
// rows start from the layer.
void blur(Context& c);
void blurMore(Context& c);
void gaussianBlur(Context& c);
void motionBlur(Context& c);
// Shares one operation with motionBlur and zoomBlur, and passes no angle of its own.
void radialBlur(Context& c);
void zoomBlur(Context& c);
// Goes through the picture in bands; sharpenMore handles it in one piece.
void sharpen(Context& c);
void sharpenMore(Context& c);
void unsharpMask(Context& c);
void despeckle(Context& c);
void dustAndScratches(Context& c);
void gaussianNoise(Context& c);
void negativeExpNoise(Context& c);
void rayleighNoise(Context& c);
void uniformNoise(Context& c);
void colourNoise(Context& c);
void hugoNoise(Context& c);
void perlinNoise(Context& c);
void edge2(Context& c);
void arithmeticMean(Context& c);
void geometricMean(Context& c);
void harmonicMean(Context& c);
void maximum2(Context& c);
void minimum2(Context& c);
void midpoint(Context& c);
void median(Context& c);
void deinterlace(Context& c);
void edge(Context& c);
void maximum(Context& c);
void minimum(Context& c);
void oilPaint(Context& c);
void stipple(Context& c);
void halftone(Context& c);
void mosaic(Context& c);
void bevel(Context& c);
void crackle(Context& c);
// Uses none of the shared pipelines, since its operation returns a new image of its own size.
void dropShadow(Context& c);
// Works through a grey plane and the 24-bit buffers, unlike emboss2, which is a script run on S32.
void emboss(Context& c);
void fingerprint(Context& c);
void gauzy(Context& c);
void scribble(Context& c);
void bump(Context& c);
void emboss2(Context& c);
void elliptical(Context& c);
void lens(Context& c);
void marble(Context& c);
void offset(Context& c);
// Ends in the same polygon warp as warp; the two differ in how the percentages place the corners.
void perspective(Context& c);
void warp(Context& c);
void pinch(Context& c);
void ripple(Context& c);
void spin(Context& c);
void spinWave(Context& c);
void wave(Context& c);
void wow(Context& c);
void zigZag(Context& c);
// From here to rotate, and again for tilt and seamless, the rows are two-pass scripts, so alpha is
// distorted along with colour.
void twirl(Context& c);
void sineDistortion(Context& c);
void kaleidoscope(Context& c);
void scratch(Context& c);
void waves(Context& c);
void divider(Context& c);
void carpet(Context& c);
void glass(Context& c);
void voxel(Context& c);
void zoom(Context& c);
void rotate(Context& c);
void horizontalFlip(Context& c);
void verticalFlip(Context& c);
void tilt(Context& c);
void seamless(Context& c);
// Belongs to the transform rows, though it renders with a mode of its own.
void frostedGlass(Context& c);
void charcoal(Context& c);
void backgrounds(Context& c);
void texturizeEmboss(Context& c);
void texturizeBump(Context& c);
void displacementBump(Context& c);
void lines(Context& c);
void points(Context& c);
void circles(Context& c);
void rectangles(Context& c);
void splines(Context& c);
void worms(Context& c);
void fibers(Context& c);
void trees(Context& c);
void generateNoise(Context& c);
void blobs(Context& c);
void plasma(Context& c);
void sinePlasma(Context& c);
void fractalPlasma(Context& c);
void generatePerlinNoise(Context& c);
void pattern(Context& c);

} // namespace cvx::imageops::effects::rows
