/*
 * Hands every caller the same mutable engine state.
 */
#include "engine/state.h"

namespace cvx {

EngineState& state() noexcept {
    // Built on the first call, destroyed at exit.
    static EngineState s;
    return s;
}

} // namespace cvx
