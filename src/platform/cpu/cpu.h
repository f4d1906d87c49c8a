// Processor dispatch: the one place that decides which instruction set each kernel family
// runs. At load it reads the processor's abilities and the environment variable CORVEX_CPU
// (portable, sse2 or avx2), which forces one level for every family at once; a level above
// what the processor (or this build) has is lowered to the highest one it has, and an
// unrecognised value is ignored. Every form of a family gives the same bits, so the level
// changes only the speed.
#pragma once

#include <cstdint>

namespace cvx::platform::cpu {

// Instruction-set levels, each including the ones below it.
enum class Level : uint8_t { portable, sse2, avx2 };
inline constexpr int kLevelCount = 3;

// The kernel families that have processor-specific forms.
enum class Family : uint8_t {
    compositing,  // Normal-mode fast paths of the compositing routine
    resampler,    // the resampler's row and column passes
    dabRows,      // the row kernels of plain dabs
    convolution,  // the column and row passes of the separable (Gaussian) convolution
    transferRows, // the row conversions of the 24-bit pixel transfers
    warpSpans,    // the source positions and bilinear span sampler of the polygon warp
};

// The highest level this processor and this build support.
Level machineLevel() noexcept;

// The level in force for every family (CORVEX_CPU at load, lowered to machineLevel()).
Level level() noexcept;

// The form a family runs: the highest form it has at or below level().
Level formOf(Family family) noexcept;

// "portable", "sse2", "avx2".
const char* levelName(Level l) noexcept;

// Reads a level name (ASCII case ignored); false for null or anything else.
bool parseLevel(const char* text, Level& out) noexcept;

// For tests and benchmarks: every family runs at `wanted` (lowered to machineLevel()) until
// the next call; returns the level now in force. Not for use while kernels run elsewhere.
Level setLevel(Level wanted) noexcept;

// Back to the level chosen at load.
void restoreLoadLevel() noexcept;

} // namespace cvx::platform::cpu
