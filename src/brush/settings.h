// Brush settings: the brush's state accessors, the single setters, the size and scale table,
// the picture-lifecycle steps for the brush buffers, and the transparent-pixel recolouring
// of the current layer.
// Published header of brush/ for the exports and other folders.
#pragma once

#include <cstdint>

#include "engine/state.h"

namespace cvx::brush {

// The brush's state groups.
BrushState& brushState() noexcept;
BrushResources& brushResources() noexcept;

void setRandomSeed(uint32_t seed) noexcept;
void setColor(int32_t r, int32_t g, int32_t b) noexcept;
void setColorBanks(const int32_t rgb[12]) noexcept;
void setBlendStrength(int32_t s) noexcept;
void setBlendPrimaryColorStrength(int32_t s) noexcept;
void setBlendRemix(int32_t on) noexcept;
void setDensity(int32_t d) noexcept;
void setAlpha(int32_t percent) noexcept;
void setColorVary(int32_t v) noexcept;
void setPixColorVary(int32_t v) noexcept;
void setPixLumVary(int32_t v) noexcept;
void setAlphaLocked(int32_t on) noexcept;
void setColorLocked(int32_t on) noexcept;
void setBlobLocked(int32_t on) noexcept;
void setAlphaLevel(int32_t level) noexcept;
void setImageBrushMode(int32_t on) noexcept;
void setSolidBrushMode(int32_t on) noexcept;
void setRotateBrushMode(int32_t mode, int32_t degrees) noexcept;
void setMixMode(int32_t mode, int32_t amount) noexcept;
void decDrawingLength() noexcept;
void tempDisableBlend() noexcept;
void setMaskMakerOn() noexcept;
void setEraseModeOn() noexcept;

// Size of the dab mask in use: limited to 0..999 and, with a picture, to its dab size limit.
// Makes the scale table the identity and returns the stored size.
int32_t setSize(int32_t size) noexcept;
// Drawn dab side, 1..min(size, 999), sampling the centres of equal slices of the mask.
// Returns the new side (0 while the size is 0).
int32_t setScaleSize(int32_t n) noexcept;

// Recolours the transparent pixels (alpha below 256) of the current layer to (r, g, b) * 257
// with alpha 0; nothing without a current layer holding pixels.
void setColorAlpha(int32_t r, int32_t g, int32_t b) noexcept;

// True when the picture exists and its dab mask and grit patterns have the sizes its dab
// size limit gives them.
bool dabBuffersReady() noexcept;
// Clears the one-shot flags (tempDisableBlend, maskMakerOn, eraseModeOn): a dab and a tool
// set each end with this.
void clearOneShotFlags() noexcept;

// Picture lifecycle steps of brush/ (picture/lifecycle.h runs them in its order).
// Dab buffers: the five grit patterns, the dab mask and the blend buffer at the dab size
// limit, zero-filled (throws std::bad_alloc; what was allocated stays); their release also
// frees the texture.
void allocateDabBuffers();
void releaseDabBuffers() noexcept;
// Random tables, once the other picture buffers exist: fresh grit patterns empty, no current
// pattern, the size kept within the new limit, both 1,000,000-byte tables built (in this
// order: the draws are part of painting); and their release.
void buildRandomTables();
void releaseRandomTables() noexcept;

} // namespace cvx::brush
