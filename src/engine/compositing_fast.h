// Fast paths of the compositing rule for the Normal mode without a mask (merges, and the
// render's stacks of layers over an opaque colour), on 16-bit vector lanes: a portable form,
// and on x86-64 SSE2 and AVX2 forms, one vector body for all three (compositing_simd_body.h).
// The form runs as platform/cpu/ chose for the compositing family. They give the same bits
// as the per-pixel kernels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::fast {

// Normal mode, no mask, opacity k (0..256), over any destination (RGBA64, packed).
void normalOver(const uint16_t* src, uint16_t* dst, uint32_t k, bool keepAlpha,
                std::size_t count) noexcept;

// One step of a stack: a Normal unmasked layer's pixels at opacity k (0..256), or, with
// `src` null, k transparent layers at once (each lowers every channel by one, stopping at 0).
struct StackStep {
    const uint16_t* src;
    uint32_t k;
};

// Composites `n` steps in order over `count` pixels of an opaque running colour held as
// RGBA64 pixels whose fourth channel is unused, holding each pixel's colour in registers
// from the first step to the last. Layer pixels are `step` pixels apart (1: packed); the
// colour is read from `base` (RGBA64, fourth channel ignored, `step` pixels apart too), or
// from `run` where `base` is null, and written packed to `run` (fourth channel unspecified).
// The same bits as the per-pixel rule step by step.
void normalOverOpaqueStack(const StackStep* steps, std::size_t n, const uint16_t* base,
                           uint16_t* run, std::size_t count, std::size_t step) noexcept;

// Display bytes of `count` running-colour pixels: blue, green, red, each the high byte.
void bgrFromRun(const uint16_t* run, uint8_t* out, std::size_t count) noexcept;

} // namespace cvx::fast
