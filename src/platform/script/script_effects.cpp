/*
 * Holds the constant table that joins each built-in effect's number and name to its body, and
 * hands it out as a read-only span. findEffect searches that span by number and
 * builtinEffectNumber by name, so one new row makes an effect reachable both ways. Compile-time
 * checks on names and numbers stop the build before a bad table can reach those lookups.
 */
#include "platform/script/script_effects.h"

#include <cstddef>
#include <iterator>

#include "base/catalogue.h"
#include "platform/script/charcoal_effects.h"
#include "platform/script/distortion_effects.h"
#include "platform/script/filter_effects.h"
#include "platform/script/generator_effects.h"
#include "platform/script/rotate_effect.h"

namespace cvx::platform::script {
namespace {

// One row per effect, in any order; features add the effects they use, one row each.
constexpr EffectRow kBuiltin[] = {
    {kEdgeEffect, "Edge", edgeEffect},
    {kEmboss2Effect, "Emboss2", emboss2Effect},
    {kMaximumEffect, "Maximum", maximumEffect},
    {kMinimumEffect, "Minimum", minimumEffect},
    {kBumpEffect, "Bump", bumpEffect},
    {kColorizeEffect, "Colorize", colorizeEffect},
    {kAdjustHsvEffect, "Adjust HSV", adjustHsvEffect},
    {kRotateEffect, "Rotate", rotateEffect},
    {kTwirlEffect, "Twirl", twirlEffect},
    {kSineDistortionEffect, "Sine Distortion", sineDistortionEffect},
    {kWavesEffect, "Waves", wavesEffect},
    {kDividerEffect, "Divider", dividerEffect},
    {kCarpetEffect, "Carpet", carpetEffect},
    {kVoxelEffect, "Voxel", voxelEffect},
    {kGlassEffect, "Glass", glassEffect},
    {kKaleidoscopeEffect, "Kaleidoscope", kaleidoscopeEffect},
    {kZoomEffect, "Zoom", zoomEffect},
    {kSeamlessEffect, "Seamless", seamlessEffect},
    {kTiltEffect, "Tilt", tiltEffect},
    {kScratchEffect, "Scratch", scratchEffect},
    {kInvertColourEffect, "Invert Colour", invertColourEffect},
    {kLinesEffect, "Lines", linesEffect},
    {kCirclesEffect, "Circles", circlesEffect},
    {kRectanglesEffect, "Rectangles", rectanglesEffect},
    {kSplinesEffect, "Splines", splinesEffect},
    {kPlasmaEffect, "Plasma", plasmaEffect},
    {kPerlinNoiseEffect, "Generate Perlin Noise", perlinNoiseEffect},
    {kBlobsEffect, "Blobs", blobsEffect},
    {kNoiseEffect, "Generate Noise", noiseEffect},
    {kSinePlasmaEffect, "Sine Plasma", sinePlasmaEffect},
    {kWormsEffect, "Worms", wormsEffect},
    {kPatternEffect, "Pattern", patternEffect},
    {kPointsEffect, "Points", pointsEffect},
    {kFractalPlasmaEffect, "Fractal Plasma", fractalPlasmaEffect},
    {kTreesEffect, "Trees", treesEffect},
    {kFibersEffect, "Fibers", fibersEffect},
    {kBlurAndFadeEffect, "Blur And Fade", blurAndFadeEffect},
};
static_assert(catalogue::namesAreSound(kBuiltin), "every script effect needs its own name");
// Compares each row only with the rows before it, so each pair is met once. findEffect returns the
// first match, so if two rows shared a number, the later one could not be reached by it.
static_assert(
    [] {
        for (std::size_t i = 0; i < std::size(kBuiltin); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (kBuiltin[i].number == kBuiltin[j].number) return false;
        return true;
    }(),
    "every script effect needs its own number");

} // namespace

// The span points into static storage, so callers may keep it and the name pointers in its rows
// without copying.
std::span<const EffectRow> builtinEffects() noexcept {
    return kBuiltin;
}

} // namespace cvx::platform::script
