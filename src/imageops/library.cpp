/*
 * Forwards start and stop to the platform components, reporting success as 1 and failure as 0.
 */
#include "imageops/library.h"

#include "platform/effects/effects.h"
#include "platform/imaging/imaging.h"

namespace cvx::imageops {

int32_t startLibraries() noexcept {
    platform::imaging::initialize();
    // The result speaks for the effects component alone.
    return platform::effects::initialize() ? 1 : 0;
}

int32_t stopLibraries() noexcept {
    return platform::imaging::exit() ? 1 : 0;
}

} // namespace cvx::imageops
