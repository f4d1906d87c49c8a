// The paper texture: a picture-sized lightness plane that shades dabs and weighted loads.
#pragma once

#include <cstdint>

namespace cvx::brush {

// Frees the texture; dabs and loads go on without one.
void releaseTexture() noexcept;
// Before layer `layer`'s options change: a Texturize3 layer gives up the texture built from
// it. Numbers outside 0..63 change nothing.
void releaseTextureBeforeOptions(int32_t layer) noexcept;

} // namespace cvx::brush
