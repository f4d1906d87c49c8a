/*
 * Binds each effect name a host may ask for to the function that runs it, in one table built at
 * compile time. A request enters as a text name, findEffectRow turns it into a row, and the caller
 * then runs that row's function with its own context; effectRows hands out the same table for
 * listing. Nothing here runs an effect or changes after start-up, so neither lookup needs set-up
 * or a particular call order. Several names may share one function, as the four "Backgrounds"
 * names do, so the function pointer alone doesn't tell which name was asked for.
 */
#include "imageops/effects/catalogue.h"

#include <algorithm>
#include <cstring>

#include "base/catalogue.h"
#include "imageops/effects/rows.h"

namespace cvx::imageops::effects {
namespace {

// Every name in catalogue order: tone and colour, blur and sharpen, filters and noise,
// artistic, distortions, then charcoal, generators and script textures.
constexpr EffectRow kEffects[] = {
    {"Brightness and Contrast", rows::brightnessContrast},
    {"Brightness Histogram Equalize", rows::brightnessHistogramEqualize},
    {"Brightness Histogram Stretch", rows::brightnessHistogramStretch},
    {"Brightness Histogram Stretch HSL", rows::brightnessHistogramStretchHsl},
    {"Gamma", rows::gamma},
    {"Histogram Equalize", rows::histogramEqualize},
    {"Histogram Stretch", rows::histogramStretch},
    {"Colorize", rows::colorize},
    {"Adjust HSV", rows::adjustHsv},
    {"Duotone", rows::duotone},
    {"Grayscale", rows::grayscale},
    {"Negative", rows::negative},
    {"Posterize", rows::posterize},
    {"Solarize", rows::solarize},
    {"Threshold", rows::threshold},
    {"Tint", rows::tint},
    {"Watercolor Tint", rows::watercolorTint},

    {"Blur", rows::blur},
    {"Blur More", rows::blurMore},
    {"Gaussian Blur", rows::gaussianBlur},
    {"Motion Blur", rows::motionBlur},
    {"Radial Blur", rows::radialBlur},
    {"Zoom Blur", rows::zoomBlur},
    {"Sharpen", rows::sharpen},
    {"Sharpen More", rows::sharpenMore},
    {"Unsharp Mask", rows::unsharpMask},

    {"Despeckle", rows::despeckle},
    {"Dust and Scratches", rows::dustAndScratches},
    {"Add Gaussian Noise", rows::gaussianNoise},
    {"Add Negative Exponential Noise", rows::negativeExpNoise},
    {"Add Rayleigh Noise", rows::rayleighNoise},
    {"Add Uniform Noise", rows::uniformNoise},
    {"Color Noise", rows::colourNoise},
    {"Hugo Noise", rows::hugoNoise},
    {"Perlin Noise", rows::perlinNoise},
    {"Edge2", rows::edge2},
    {"Arithmetic Mean", rows::arithmeticMean},
    {"Geometric Mean", rows::geometricMean},
    {"Harmonic Mean", rows::harmonicMean},
    {"Maximum2", rows::maximum2},
    {"Minimum2", rows::minimum2},
    {"Midpoint", rows::midpoint},
    {"Median", rows::median},
    {"Deinterlace", rows::deinterlace},
    {"Edge", rows::edge},
    {"Maximum", rows::maximum},
    {"Minimum", rows::minimum},

    {"Oil Paint", rows::oilPaint},
    {"Stipple", rows::stipple},
    {"Halftone", rows::halftone},
    {"Mosaic", rows::mosaic},
    {"Bevel", rows::bevel},
    {"Crackle", rows::crackle},
    {"Drop Shadow", rows::dropShadow},
    {"Emboss", rows::emboss},
    {"Fingerprint", rows::fingerprint},
    {"Gausy", rows::gauzy},
    {"Scribble", rows::scribble},
    {"Bump", rows::bump},
    {"Emboss2", rows::emboss2},

    {"Elliptical", rows::elliptical},
    {"Lens", rows::lens},
    {"Marble", rows::marble},
    {"Offset", rows::offset},
    {"Perspective", rows::perspective},
    {"Warp", rows::warp},
    {"Pinch", rows::pinch},
    {"Ripple", rows::ripple},
    {"Spin", rows::spin},
    {"Spin Wave", rows::spinWave},
    {"Wave", rows::wave},
    {"Wow", rows::wow},
    {"Zig Zag", rows::zigZag},
    {"Twirl", rows::twirl},
    {"Sine Distortion", rows::sineDistortion},
    {"Kaleidoscope", rows::kaleidoscope},
    {"Scratch", rows::scratch},
    {"Waves", rows::waves},
    {"Divider", rows::divider},
    {"Carpet", rows::carpet},
    {"Glass", rows::glass},
    {"Voxel", rows::voxel},
    {"Zoom", rows::zoom},
    {"Rotate", rows::rotate},
    {"Horizontal Flip", rows::horizontalFlip},
    {"Vertical Flip", rows::verticalFlip},
    {"Tilt", rows::tilt},
    {"Seamless", rows::seamless},
    {"Frosted Glass", rows::frostedGlass},

    {"Charcoal", rows::charcoal},
    {"Lines", rows::lines},
    {"Points", rows::points},
    {"Circles", rows::circles},
    {"Rectangles", rows::rectangles},
    {"Splines", rows::splines},
    {"Worms", rows::worms},
    {"Fibers", rows::fibers},
    {"Trees", rows::trees},
    {"Generate Noise", rows::generateNoise},
    {"Blobs", rows::blobs},
    {"Plasma", rows::plasma},
    {"Sine Plasma", rows::sinePlasma},
    {"Fractal Plasma", rows::fractalPlasma},
    {"Generate Perlin Noise", rows::generatePerlinNoise},
    {"Pattern", rows::pattern},
    {"Backgrounds Material", rows::backgrounds},
    {"Backgrounds Nature", rows::backgrounds},
    {"Backgrounds Surface", rows::backgrounds},
    {"Backgrounds Other", rows::backgrounds},
    {"Texturize Emboss Material", rows::texturizeEmboss},
    {"Texturize Emboss Nature", rows::texturizeEmboss},
    {"Texturize Emboss Surface", rows::texturizeEmboss},
    {"Texturize Emboss Other", rows::texturizeEmboss},
    {"Texturize Bump Material", rows::texturizeBump},
    {"Texturize Bump Nature", rows::texturizeBump},
    {"Texturize Bump Surface", rows::texturizeBump},
    {"Texturize Bump Other", rows::texturizeBump},
    {"Displacement Bump Material", rows::displacementBump},
    {"Displacement Bump Nature", rows::displacementBump},
    {"Displacement Bump Surface", rows::displacementBump},
    {"Displacement Bump Other", rows::displacementBump},
};
// The array takes its length from its initialisers, so a row lost or added by accident would
// otherwise compile unnoticed. The groups above hold 17, 9, 21, 13, 29 and 32 rows, 121 together;
// a deliberate change to the table has to change this number too.
static_assert(std::size(kEffects) == 121, "the catalogue holds 121 names");
// Evaluated while compiling, so a bad table stops the build instead of leaving a row that a lookup
// by name can't reach. Only names have to differ: repeated functions are fine, and so are close
// names such as "Wave" and "Waves" or "Edge" and "Edge2".
static_assert(catalogue::namesAreSound(kEffects), "every effect needs its own name");

} // namespace

// The span is a view of the static table, not a copy: it stays valid for the whole run, and its
// order is the order of the rows above, so moving a row changes its index for anyone who counts
// positions.
std::span<const EffectRow> effectRows() noexcept {
    return kEffects;
}

// The key is the string in the table, not the function's name: "Gausy" finds the row that runs
// rows::gauzy, while "Gauzy" or "gausy" gives nullptr. Correcting a spelling in the table would
// therefore break callers that send the present one. Test the result for nullptr before using its
// function.
const EffectRow* findEffectRow(const char* name) noexcept {
    return catalogue::findByName(std::span<const EffectRow>(kEffects), name);
}

} // namespace cvx::imageops::effects
