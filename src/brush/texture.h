// The paper texture: a picture-sized lightness plane that shades dabs and weighted loads,
// kept in step with the visible Texturize3 layer that is not current.
#pragma once

#include <cstdint>

namespace cvx::brush {

// Builds the texture from layer `layer`'s lightness: t = ((R + G + B) / 3) >> 8, held within
// 4..250, one byte per picture pixel (row stride = picture width). An existing texture is
// overwritten in place. True when built; false, with any existing texture kept, for a layer
// outside 0..63, without pixels or not of picture size; false with "CreateTexture Excpt"
// stored and no texture when the plane cannot be allocated.
bool createTexture(int32_t layer) noexcept;
// Frees the texture; dabs and loads go on without one.
void releaseTexture() noexcept;

// The layer calls' texture steps. Numbers outside 0..63 change nothing.
// Before layer `layer`'s options change: a Texturize3 layer gives up the texture built from it.
void releaseTextureBeforeOptions(int32_t layer) noexcept;
// After they changed: a visible Texturize3 layer other than the current one builds it.
void buildTextureAfterOptions(int32_t layer) noexcept;
// Before `layer` (a slot holding pixels) becomes current, the old current layer still being
// current: selecting a Texturize3 layer frees the texture, and leaving a visible Texturize3
// layer for another builds it from the layer left.
void updateTextureForSelection(int32_t layer) noexcept;

} // namespace cvx::brush
