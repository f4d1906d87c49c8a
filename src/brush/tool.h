// Setting the tool: most brush settings at once, the five grit patterns (random, or windows
// of a grey image) and the dab mask (a soft disc, or a grey brush image).
#pragma once

#include <cstdint>

namespace cvx::brush {

struct ToolSettings {
    float opacity = 1.0f; // scale of the mask values (1 = full)
    int32_t gritSize = 0; // side of a grit cell; 0 = no grit
    int32_t gritCellLevel = 0;
    int32_t gritPixelLevel = 0;
    int32_t softness = 0; // low byte used
    int32_t colorVary = 0;
    int32_t gritLength = 0;
    int32_t blendStrength = 0;
    int32_t blendPrimaryColorStrength = 0;
    int32_t blendRemix = 0;           // low byte used
    int32_t invert = 0;               // low byte used
    const char* gritImage = nullptr;  // fewer than 2 characters (or null): none
    const char* brushImage = nullptr; // fewer than 2 characters (or null): none
    int32_t brushImageEffectValue = 0;
};

// Stores the settings, rebuilds grit and mask. Throws when the picture's dab buffers are
// not there (the export turns that into "SetTool Excpt"); the settings stay stored.
void setTool(const ToolSettings& t);

// The pieces, for tests.
// A mask value from a real: limited to 0..65535, NaN gives 0.
uint16_t maskValue(float v) noexcept;
// Integer part of the square root, exact.
uint32_t isqrt(uint64_t n) noexcept;
// Fills the top-left size x size square of the dab mask with the disc profile.
void buildDiscMask() noexcept;
// Builds the five random grit patterns from the random tables.
void buildRandomGrit();

} // namespace cvx::brush
