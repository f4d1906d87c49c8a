#include "imageops/effects/catalogue.h"

#include <algorithm>
#include <cstring>

#include "base/catalogue.h"
#include "imageops/effects/rows.h"

namespace cvx::imageops::effects {
namespace {

using P = Pipeline;

// Every name in catalogue order: tone and colour, blur and sharpen, filters and noise,
// artistic, distortions, then charcoal, generators and script textures.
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

    {"Elliptical", P::Transform, rows::elliptical},
    {"Lens", P::Transform, rows::lens},
    {"Marble", P::Transform, rows::marble},
    {"Offset", P::Transform, rows::offset},
    {"Perspective", P::Own, rows::perspective},
    {"Warp", P::Own, rows::warp},
    {"Pinch", P::Transform, rows::pinch},
    {"Ripple", P::Transform, rows::ripple},
    {"Spin", P::Transform, rows::spin},
    {"Spin Wave", P::Transform, rows::spinWave},
    {"Wave", P::Transform, rows::wave},
    {"Wow", P::Transform, rows::wow},
    {"Zig Zag", P::Transform, rows::zigZag},
    {"Twirl", P::TwoPassScript, rows::twirl},
    {"Sine Distortion", P::TwoPassScript, rows::sineDistortion},
    {"Kaleidoscope", P::TwoPassScript, rows::kaleidoscope},
    {"Scratch", P::TwoPassScript, rows::scratch},
    {"Waves", P::TwoPassScript, rows::waves},
    {"Divider", P::TwoPassScript, rows::divider},
    {"Carpet", P::TwoPassScript, rows::carpet},
    {"Glass", P::TwoPassScript, rows::glass},
    {"Voxel", P::TwoPassScript, rows::voxel},
    {"Zoom", P::TwoPassScript, rows::zoom},
    {"Rotate", P::TwoPassScript, rows::rotate},
    {"Horizontal Flip", P::Layer, rows::horizontalFlip},
    {"Vertical Flip", P::Layer, rows::verticalFlip},
    {"Tilt", P::TwoPassScript, rows::tilt},
    {"Seamless", P::TwoPassScript, rows::seamless},
    {"Frosted Glass", P::Transform, rows::frostedGlass},

    {"Charcoal", P::Own, rows::charcoal},
    {"Lines", P::Script, rows::lines},
    {"Points", P::Script, rows::points},
    {"Circles", P::Script, rows::circles},
    {"Rectangles", P::Script, rows::rectangles},
    {"Splines", P::Script, rows::splines},
    {"Worms", P::Script, rows::worms},
    {"Fibers", P::Script, rows::fibers},
    {"Trees", P::Script, rows::trees},
    {"Generate Noise", P::Script, rows::generateNoise},
    {"Blobs", P::Script, rows::blobs},
    {"Plasma", P::Script, rows::plasma},
    {"Sine Plasma", P::Script, rows::sinePlasma},
    {"Fractal Plasma", P::Script, rows::fractalPlasma},
    {"Generate Perlin Noise", P::Script, rows::generatePerlinNoise},
    {"Pattern", P::Script, rows::pattern},
    {"Backgrounds Material", P::Own, rows::backgrounds},
    {"Backgrounds Nature", P::Own, rows::backgrounds},
    {"Backgrounds Surface", P::Own, rows::backgrounds},
    {"Backgrounds Other", P::Own, rows::backgrounds},
    {"Texturize Emboss Material", P::Own, rows::texturizeEmboss},
    {"Texturize Emboss Nature", P::Own, rows::texturizeEmboss},
    {"Texturize Emboss Surface", P::Own, rows::texturizeEmboss},
    {"Texturize Emboss Other", P::Own, rows::texturizeEmboss},
    {"Texturize Bump Material", P::Own, rows::texturizeBump},
    {"Texturize Bump Nature", P::Own, rows::texturizeBump},
    {"Texturize Bump Surface", P::Own, rows::texturizeBump},
    {"Texturize Bump Other", P::Own, rows::texturizeBump},
    {"Displacement Bump Material", P::Own, rows::displacementBump},
    {"Displacement Bump Nature", P::Own, rows::displacementBump},
    {"Displacement Bump Surface", P::Own, rows::displacementBump},
    {"Displacement Bump Other", P::Own, rows::displacementBump},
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
