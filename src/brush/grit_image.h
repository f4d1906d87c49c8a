// Grit patterns and dab masks from images. Both steps absorb their own failures: an
// unreadable, missing or unsuitable file leaves the random grit or the disc mask in place.
#pragma once

#include <cstdint>

#include "platform/imaging/image.h"
#include "platform/imaging/imaging.h"

namespace cvx::brush {

// Fills the five grit patterns with windows of the image's grey levels at random places
// (two draws per pattern) and resets the pattern countdown. Does nothing when the image is
// not larger than the pattern span (size + 25) both ways or memory runs out.
void gritFromRGBA(const platform::ConstImageView& rgba) noexcept;

// Resamples an RGBA32 image to the brush size.
using platform::imaging::Resampler;
struct Resamplers {
    Resampler shrink; // used when the brush is smaller than the image's width
    Resampler grow;   // used otherwise
};
Resamplers platformResamplers() noexcept;

// Builds the dab mask from the image's grey levels, resampled to size x size and turned by
// script effect 51 (value 3 = `effectValue`, value 4 = 100). False when no mask was made
// (the caller then draws the disc).
bool maskFromRGBA(const platform::ConstImageView& rgba, int32_t effectValue,
                  const Resamplers& resample) noexcept;

// The same from image files; a file that cannot be read makes no change.
void gritFromImage(const char* path) noexcept;
bool maskFromImage(const char* path, int32_t effectValue) noexcept;

} // namespace cvx::brush
