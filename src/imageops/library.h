// Start-up and shut-down of the imaging and effects components behind the image operations
// (the script component needs none: each use opens its own session). Published header of
// imageops/.
#pragma once

#include <cstdint>

namespace cvx::imageops {

// Starts the imaging component, then the effects component; 1 when the latter is ready.
int32_t startLibraries() noexcept;
// Shuts the imaging component down; 1 on success.
int32_t stopLibraries() noexcept;

} // namespace cvx::imageops
