// The picture lifecycle: creating, resizing and deleting the picture runs one ordered list of
// steps, each a call into the owner of one state group (lifecycle.cpp). This folder sits
// above every subsystem, so it also makes the calls that a layer change asks of several of
// them. Published header of picture/ for the exports.
#pragma once

#include <cstdint>

namespace cvx::picture {

// Lifecycle bodies. They throw std::bad_alloc when a buffer cannot be had; the exported
// functions run them inside the guard, and what was reached before the failure stays.
// createImage releases an existing picture first (layers included), describes the new one
// and allocates every group; newSize does the same but keeps the layer table.
void createImage(void* owner, int32_t width, int32_t height, int32_t dabLimit, int32_t reserved);
void newSize(void* owner, int32_t width, int32_t height, int32_t dabLimit, int32_t reserved);
void deleteImage() noexcept;

// A layer's options (engine/layer_ops.h), between the texture's two steps: a Texturize3
// layer gives up its texture before, a visible Texturize3 layer that is not current builds
// it after.
void setLayerOptions(int32_t layer, int32_t visible, int32_t alphaLock, int32_t percent,
                     const char* blendName) noexcept;

} // namespace cvx::picture
