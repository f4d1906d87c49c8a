#include "imageops/effects/catalogue.h"

#include <algorithm>
#include <cstring>

#include "base/catalogue.h"
#include "imageops/effects/rows.h"

namespace cvx::imageops::effects {
namespace {

using P = Pipeline;

// Every name in catalogue order: tone and colour, blur and sharpen, filters and noise,
// artistic, then distortions and generators (not built yet: no function).
constexpr EffectRow kEffects[] = {
    {"Brightness and Contrast", P::Layer, rows::brightnessContrast},
    {"Brightness Histogram Equalize", P::Layer, rows::brightnessHistogramEqualize},
    {"Brightness Histogram Stretch", P::Layer, rows::brightnessHistogramStretch},
    {"Brightness Histogram Stretch HSL", P::Layer, rows::brightnessHistogramStretchHsl},
    {"Gamma", P::Layer, rows::gamma},
    {"Histogram Equalize", P::Layer, rows::histogramEqualize},
    {"Histogram Stretch", P::Layer, rows::histogramStretch},
    {"Colorize", P::Script, rows::colorize},
    {"Adjust HSV", P::Script, rows::adjustHsv},
    {"Duotone", P::Layer, rows::duotone},
    {"Grayscale", P::Gray, rows::grayscale},
    {"Negative", P::Colour24, rows::negative},
    {"Posterize", P::Colour24, rows::posterize},
    {"Solarize", P::Colour24, rows::solarize},
    {"Threshold", P::Layer, rows::threshold},
    {"Tint", P::Layer, rows::tint},
    {"Watercolor Tint", P::Colour24, rows::watercolorTint},

    {"Blur", P::Direct, rows::blur},
    {"Blur More", P::Direct, rows::blurMore},
    {"Gaussian Blur", P::Direct, rows::gaussianBlur},
    {"Motion Blur", P::Direct, rows::motionBlur},
    {"Radial Blur", P::Direct, rows::radialBlur},
    {"Zoom Blur", P::Direct, rows::zoomBlur},
    {"Sharpen", P::Colour24, rows::sharpen},
    {"Sharpen More", P::Colour24, rows::sharpenMore},
    {"Unsharp Mask", P::Colour24, rows::unsharpMask},

    {"Despeckle", P::Layer, rows::despeckle},
    {"Dust and Scratches", P::Layer, rows::dustAndScratches},
    {"Add Gaussian Noise", P::Layer, rows::gaussianNoise},
    {"Add Negative Exponential Noise", P::Layer, rows::negativeExpNoise},
    {"Add Rayleigh Noise", P::Layer, rows::rayleighNoise},
    {"Add Uniform Noise", P::Layer, rows::uniformNoise},
    {"Color Noise", P::Colour24, rows::colourNoise},
    {"Hugo Noise", P::Gray, rows::hugoNoise},
    {"Perlin Noise", P::Gray, rows::perlinNoise},
    {"Edge2", P::Gray, rows::edge2},
    {"Arithmetic Mean", P::Direct, rows::arithmeticMean},
    {"Geometric Mean", P::Direct, rows::geometricMean},
    {"Harmonic Mean", P::Direct, rows::harmonicMean},
    {"Maximum2", P::Direct, rows::maximum2},
    {"Minimum2", P::Direct, rows::minimum2},
    {"Midpoint", P::Direct, rows::midpoint},
    {"Median", P::Direct, rows::median},
    {"Deinterlace", P::Layer, rows::deinterlace},
    {"Edge", P::Script, rows::edge},
    {"Maximum", P::Script, rows::maximum},
    {"Minimum", P::Script, rows::minimum},

    {"Oil Paint", P::Colour24, rows::oilPaint},
    {"Stipple", P::Colour24, rows::stipple},
    {"Halftone", P::Colour24, rows::halftone},
    {"Mosaic", P::Layer, rows::mosaic},
    {"Bevel", P::Colour24, rows::bevel},
    {"Crackle", P::Colour24, rows::crackle},
    {"Drop Shadow", P::Direct, rows::dropShadow},
    {"Emboss", P::Colour24, rows::emboss},
    {"Fingerprint", P::Gray, rows::fingerprint},
    {"Gausy", P::Colour24, rows::gauzy},
    {"Scribble", P::Colour24, rows::scribble},
    {"Bump", P::Script, rows::bump},
    {"Emboss2", P::Script, rows::emboss2},

    {"Elliptical", P::Transform, nullptr},
    {"Lens", P::Transform, nullptr},
    {"Marble", P::Transform, nullptr},
    {"Offset", P::Transform, nullptr},
    {"Perspective", P::Transform, nullptr},
    {"Warp", P::Transform, nullptr},
    {"Pinch", P::Transform, nullptr},
    {"Ripple", P::Transform, nullptr},
    {"Spin", P::Transform, nullptr},
    {"Spin Wave", P::Transform, nullptr},
    {"Wave", P::Transform, nullptr},
    {"Wow", P::Transform, nullptr},
    {"Zig Zag", P::Transform, nullptr},
    {"Twirl", P::Transform, nullptr},
    {"Sine Distortion", P::Transform, nullptr},
    {"Kaleidoscope", P::Transform, nullptr},
    {"Scratch", P::Transform, nullptr},
    {"Waves", P::Transform, nullptr},
    {"Divider", P::Transform, nullptr},
    {"Carpet", P::Transform, nullptr},
    {"Glass", P::Transform, nullptr},
    {"Voxel", P::Transform, nullptr},
    {"Zoom", P::Transform, nullptr},
    {"Rotate", P::TwoPassScript, nullptr},
    {"Horizontal Flip", P::Transform, nullptr},
    {"Vertical Flip", P::Transform, nullptr},
    {"Tilt", P::Transform, nullptr},
    {"Seamless", P::Transform, nullptr},
    {"Frosted Glass", P::Transform, nullptr},

    {"Charcoal", P::Own, nullptr},
    {"Lines", P::Own, nullptr},
    {"Points", P::Own, nullptr},
    {"Circles", P::Own, nullptr},
    {"Rectangles", P::Own, nullptr},
    {"Splines", P::Own, nullptr},
    {"Worms", P::Own, nullptr},
    {"Fibers", P::Own, nullptr},
    {"Trees", P::Own, nullptr},
    {"Generate Noise", P::Own, nullptr},
    {"Blobs", P::Own, nullptr},
    {"Plasma", P::Own, nullptr},
    {"Sine Plasma", P::Own, nullptr},
    {"Fractal Plasma", P::Own, nullptr},
    {"Generate Perlin Noise", P::Own, nullptr},
    {"Pattern", P::Own, nullptr},
    {"Backgrounds Material", P::Own, nullptr},
    {"Backgrounds Nature", P::Own, nullptr},
    {"Backgrounds Surface", P::Own, nullptr},
    {"Backgrounds Other", P::Own, nullptr},
    {"Texturize Emboss Material", P::Own, nullptr},
    {"Texturize Emboss Nature", P::Own, nullptr},
    {"Texturize Emboss Surface", P::Own, nullptr},
    {"Texturize Emboss Other", P::Own, nullptr},
    {"Texturize Bump Material", P::Own, nullptr},
    {"Texturize Bump Nature", P::Own, nullptr},
    {"Texturize Bump Surface", P::Own, nullptr},
    {"Texturize Bump Other", P::Own, nullptr},
    {"Displacement Bump Material", P::Own, nullptr},
    {"Displacement Bump Nature", P::Own, nullptr},
    {"Displacement Bump Surface", P::Own, nullptr},
    {"Displacement Bump Other", P::Own, nullptr},
};
static_assert(std::size(kEffects) == 121, "the catalogue holds 121 names");
static_assert(catalogue::namesAreSound(kEffects), "every effect needs its own name");

} // namespace

std::span<const EffectRow> effectRows() noexcept {
    return kEffects;
}

const EffectRow* findEffectRow(const char* name) noexcept {
    return catalogue::findByName(std::span<const EffectRow>(kEffects), name);
}

} // namespace cvx::imageops::effects
