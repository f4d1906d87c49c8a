// The paper texture: a picture-sized lightness plane that shades dabs and weighted loads.
#pragma once

namespace cvx::brush {

// Frees the texture; dabs and loads go on without one.
void releaseTexture() noexcept;

} // namespace cvx::brush
