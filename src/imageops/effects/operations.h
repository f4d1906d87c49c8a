// The platform operations the effect rows call, as one table of function pointers. The
// library runs the rows with the real table (platformOperations()); tests pass a copy with
// entries replaced, to see the arguments a row shapes or to make a call fail or throw.
#pragma once

#include <cstdint>

#include "engine/compositing.h"
#include "platform/effects/effects.h"
#include "platform/imaging/filters.h"
#include "platform/imaging/grey.h"
#include "platform/imaging/image.h"
#include "platform/imaging/imaging.h"

namespace cvx::imageops::effects {

// The pointer type of an operation without its noexcept, so that a test's stand-in may throw.
template <class F> struct PlainFn;
// Matches noexcept function pointers alone. The general template has no definition, so naming an
// operation that is not declared noexcept fails to compile.
template <class R, class... A> struct PlainFn<R (*)(A...) noexcept> { using type = R (*)(A...); };
// Takes the address itself as template argument and reads the type from it. An operation with the
// signature bool f(int32_t) noexcept gives the pointer type bool (*)(int32_t).
template <auto F> using OpOf = typename PlainFn<decltype(F)>::type;

// Drop shadow as the rows see it: true on success, the image (possibly none) in `out`.
bool dropShadowOp(const platform::ConstImageView& src, int32_t distance, int32_t softness,
                  int32_t angle, platform::OwnedImage& out) noexcept;

namespace im = platform::imaging;
namespace fx = platform::effects;

// Declares a member and its default together. The member's type follows the function's signature,
// so a changed signature shows up as a compile error at the calls in the rows. The noexcept
// pointer converts to the plain one implicitly.
#define CVX_EFFECT_OP(member, fn) OpOf<& fn> member = &fn

// Since each member has a default, Operations{} is already the complete real table, and a copy can
// have single entries swapped while the rest keep working.
struct Operations {
    // Imaging component.
    CVX_EFFECT_OP(adjustBrightnessContrast, im::adjustBrightnessContrast);
    CVX_EFFECT_OP(brightnessHistogramEqualize, im::brightnessHistogramEqualizeImage);
    CVX_EFFECT_OP(brightnessHistogramStretch, im::brightnessHistogramStretchImage);
    CVX_EFFECT_OP(brightnessHistogramStretchHsl, im::brightnessHistogramStretchImageInHSL);
    CVX_EFFECT_OP(adjustGamma, im::adjustGamma);
    CVX_EFFECT_OP(histogramEqualize, im::histogramEqualizeImage);
    CVX_EFFECT_OP(histogramStretch, im::histogramStretchImage);
    CVX_EFFECT_OP(blur, im::blurImage);
    CVX_EFFECT_OP(gaussianBlur, im::gaussianBlurImage);
    CVX_EFFECT_OP(sharpen, im::sharpenImage);
    CVX_EFFECT_OP(unsharpMask, im::unsharpMaskImage);
    CVX_EFFECT_OP(despeckle, im::despeckleImage);
    CVX_EFFECT_OP(deinterlace, im::deinterlace);
    CVX_EFFECT_OP(emboss, im::embossRGB);
    // Fed with the 24-bit S24 by the emboss row and with the 32-bit S32 by the fingerprint row;
    // both want a one-byte plane back.
    CVX_EFFECT_OP(grey, im::imageToGrayScale8Bit);
    // Takes four plane pointers, one per channel of the target, with null for a channel that gets
    // no plane.
    CVX_EFFECT_OP(combineChannels, im::combineImageChannels);
    // The counterpart of combineChannels: four pointers to receiving planes, with null for a
    // channel that is not wanted.
    CVX_EFFECT_OP(splitImage, im::splitImage);
    // Works in place. script() calls it before and after the run, since swapping the first and
    // third channel twice restores the order.
    CVX_EFFECT_OP(rgbaToBgra, im::rgbaToBgra);
    CVX_EFFECT_OP(overlay, im::overlayImage);
    // Takes two arrays of four corners, source then target; entry i of one is mapped to entry i of
    // the other, so both need the same order.
    CVX_EFFECT_OP(polygonWarp, im::polygonWarpImage);
    CVX_EFFECT_OP(horizontalFlip, im::horizontalFlipImage);
    CVX_EFFECT_OP(verticalFlip, im::verticalFlipImage);
    CVX_EFFECT_OP(resizeBicubic, im::resizeImageBicubic);
    // Effects component.
    CVX_EFFECT_OP(duotone, fx::duotoneImage);
    CVX_EFFECT_OP(invert, fx::invertImage);
    CVX_EFFECT_OP(posterize, fx::posterizeRGB);
    CVX_EFFECT_OP(solarize, fx::solarizeImage);
    CVX_EFFECT_OP(threshold, fx::thresholdFilter);
    CVX_EFFECT_OP(tint, fx::adjustTint);
    CVX_EFFECT_OP(watercolorTint, fx::watercolorTintRGB);
    CVX_EFFECT_OP(blurMore, fx::blurImage);
    // Serves three rows, told apart by the last argument: 0 for motion, 1 for radial and 2 for
    // zoom.
    CVX_EFFECT_OP(motionBlur, fx::motionBlur);
    CVX_EFFECT_OP(sharpenMore, fx::sharpenImage);
    CVX_EFFECT_OP(dustAndScratches, fx::dustAndScratches);
    CVX_EFFECT_OP(gaussianNoise, fx::addGaussianNoise);
    CVX_EFFECT_OP(negativeExpNoise, fx::addNegativeExpNoise);
    CVX_EFFECT_OP(rayleighNoise, fx::addRayleighNoise);
    CVX_EFFECT_OP(uniformNoise, fx::addUniformNoise);
    CVX_EFFECT_OP(colouredNoise, fx::generateColoredNoise);
    CVX_EFFECT_OP(hugoNoise, fx::generateHugoNoise);
    CVX_EFFECT_OP(perlinNoise, fx::generatePerlinNoise);
    CVX_EFFECT_OP(canny, fx::cannyEdgeDetector);
    CVX_EFFECT_OP(arithmeticMean, fx::arithmeticMeanFilter);
    CVX_EFFECT_OP(geometricMean, fx::geometricMeanFilter);
    CVX_EFFECT_OP(harmonicMean, fx::harmonicMeanFilter);
    CVX_EFFECT_OP(maximum, fx::maximumFilter);
    CVX_EFFECT_OP(minimum, fx::minimumFilter);
    CVX_EFFECT_OP(midpoint, fx::midpointFilter);
    CVX_EFFECT_OP(median, fx::medianCutImage);
    CVX_EFFECT_OP(oilPaint, fx::oilPaintRGB);
    CVX_EFFECT_OP(stipple, fx::stipple);
    CVX_EFFECT_OP(halftone, fx::halftoneImage);
    CVX_EFFECT_OP(mosaic, fx::mosaicImage);
    CVX_EFFECT_OP(bevel, fx::shadeBevelEdge);
    CVX_EFFECT_OP(crackle, fx::crackleRGB);
    // Bound to the adapter above, because the platform function returns the image itself while the
    // rows expect a success flag.
    CVX_EFFECT_OP(dropShadow, dropShadowOp);
    CVX_EFFECT_OP(fingerprint, fx::fingerprint);
    CVX_EFFECT_OP(gauzy, fx::gauzyRGB);
    CVX_EFFECT_OP(scribble, fx::scribble);
    // The transform list is not passed along but kept behind these calls, so it outlives a row.
    // That is why transform() clears it before adding its own entry.
    CVX_EFFECT_OP(clearTransforms, fx::clearAllTransforms);
    CVX_EFFECT_OP(addOffsetTransform, fx::addOffsetTransform);
    CVX_EFFECT_OP(addEllipticalTransform, fx::addEllipticalTransform);
    CVX_EFFECT_OP(addLensTransform, fx::addLensTransform);
    CVX_EFFECT_OP(addMarbleTransform, fx::addMarbleTransform);
    CVX_EFFECT_OP(addPinchTransform, fx::addPinchTransform);
    CVX_EFFECT_OP(addRippleTransform, fx::addRippleTransform);
    CVX_EFFECT_OP(addSpinTransform, fx::addSpinTransform);
    CVX_EFFECT_OP(addSpinWaveTransform, fx::addSpinWaveTransform);
    CVX_EFFECT_OP(addWaveTransform, fx::addWaveTransform);
    CVX_EFFECT_OP(addZigZagTransform, fx::addZigZagTransform);
    CVX_EFFECT_OP(addWowTransform, fx::addWowTransform);
    CVX_EFFECT_OP(addRandomTransform, fx::addRandomTransform);
    CVX_EFFECT_OP(bumpMapDisplacement, fx::bumpMapDisplacementTransform);
    // Renders through whatever the list holds at that moment, so it has to come after the clear
    // and the add.
    CVX_EFFECT_OP(transformProcess, fx::transformProcess);
    // Engine.
    CVX_EFFECT_OP(composite, ::cvx::compositePicture);
};

#undef CVX_EFFECT_OP

// The real table.
const Operations& platformOperations() noexcept;

} // namespace cvx::imageops::effects
