#include "platform/effects/effects.h"

namespace cvx::platform::effects {

// The effects keep no process-wide state, so there is nothing to set up.
bool initialize() noexcept {
    return true;
}

} // namespace cvx::platform::effects
