#include "brush/texture.h"

#include "engine/state.h"

namespace cvx::brush {

void releaseTexture() noexcept {
    state().brushResources.texture.reset();
}

} // namespace cvx::brush
