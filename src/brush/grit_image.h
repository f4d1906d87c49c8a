// Grit patterns and dab masks from image files. Both steps absorb their own failures: an
// unreadable, missing or unsuitable file leaves the random grit or the disc mask in place.
#pragma once

#include <cstdint>

namespace cvx::brush {

// Fills the five grit patterns with windows of the file's grey levels at random places.
// Does nothing when the file cannot be read or is not larger than the pattern span.
void gritFromImage(const char* path) noexcept;
// Builds the dab mask from the file's grey levels, resampled to the brush size and passed
// through script effect 51 with `effectValue`. False when no mask was made.
bool maskFromImage(const char* path, int32_t effectValue) noexcept;

} // namespace cvx::brush
