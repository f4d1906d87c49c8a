// The portable form of the Normal-mode fast paths and the fused paint-layer merge, and the
// choice of form. The portable form runs the same vector bodies as the x86 forms over a
// "vector" of one pixel (four 16-bit lanes in plain C++), so every form gives the same bits by
// construction; it also takes the pixels after the x86 merge's last whole vector.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/compositing_fast.h"
#include "engine/merge_fast.h"
#include "platform/cpu/cpu.h"

namespace cvx::fast {
namespace portable {

// Picks the form of each Normal-mode entry point at run time, and supplies the plain C++ lane
// operations that the included bodies are written against. An entry point asks for the form on
// every call; an x86 form takes the whole run and returns, and otherwise control falls through to
// the portable code. The merge differs: the x86 form reports how many pixels it finished, and the
// portable form carries on from there. Nothing here keeps state between calls.
struct V {
    struct T {
        uint16_t l[4];
    };
    static constexpr std::size_t kPixels = 1;
    // The lambdas compute in 32 bits and the cast keeps the low 16, so add wraps and mullo yields
    // the low half of the product, as the packed instructions do.
    template <class F> static T each(F f) {
        T r;
        for (int i = 0; i < 4; ++i)
            r.l[i] = static_cast<uint16_t>(f(i));
        return r;
    }
    static T load(const uint16_t* p) {
        T r;
        std::memcpy(r.l, p, sizeof(r.l));
        return r;
    }
    // The stride is ignored because a one-pixel vector has no second pixel to fetch.
    static T gather(const uint16_t* p, std::size_t) { return load(p); }
    static void store(uint16_t* p, T v) { std::memcpy(p, v.l, sizeof(v.l)); }
    static T set1(uint16_t v) { return T{{v, v, v, v}}; }
    // Widening to uint32_t matters: uint16_t operands would promote to int, and 65535 x 65535
    // overflows it. That product is 0xFFFE0001, so the high half is 65534, not 65535.
    static T mulhi(T a, T b) {
        return each([&](int i) { return (uint32_t{a.l[i]} * b.l[i]) >> 16; });
    }
    static T mullo(T a, T b) {
        return each([&](int i) { return uint32_t{a.l[i]} * b.l[i]; });
    }
    static T srli8(T a) {
        return each([&](int i) { return a.l[i] >> 8; });
    }
    static T add(T a, T b) {
        return each([&](int i) { return uint32_t{a.l[i]} + b.l[i]; });
    }
    // The sum is capped, not wrapped: 65000 + 1000 gives 65535. The destination alpha of overBody
    // is raised through this.
    static T adds(T a, T b) {
        return each([&](int i) {
            const uint32_t s = uint32_t{a.l[i]} + b.l[i];
            return s > 65535 ? 65535u : s;
        });
    }
    // Stops at 0, which the shortcut for transparent sources needs: a channel already at 0 must
    // stay 0 instead of wrapping to 65535.
    static T subs(T a, T b) {
        return each([&](int i) { return a.l[i] > b.l[i] ? a.l[i] - b.l[i] : 0u; });
    }
    static T notv(T a) {
        return each([&](int i) { return ~uint32_t{a.l[i]}; });
    }
    static T cmpeq(T a, T b) {
        return each([&](int i) { return a.l[i] == b.l[i] ? 0xFFFFu : 0u; });
    }
    // Mixes bit by bit, so each mask lane must be all ones or all zeros, as cmpeq and
    // alphaLaneMask produce.
    static T select(T m, T a, T b) {
        return each([&](int i) { return (m.l[i] & a.l[i]) | (~m.l[i] & b.l[i]); });
    }
    static bool all(T m) { return (m.l[0] & m.l[1] & m.l[2] & m.l[3]) == 0xFFFF; }
    static T broadcastAlpha(T a) { return set1(a.l[3]); }
    static T alphaLaneMask() { return T{{0, 0, 0, 0xFFFF}}; }
    static bool alphaClear(T s) { return s.l[3] == 0; }
};

// Truncates without rounding: 0x12FF becomes 0x12. Channels 2, 1 and 0 are read in that order, and
// the fourth is skipped because the stack leaves it unspecified.
void bgrFromRun(const uint16_t* run, uint8_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        out[i * 3 + 0] = static_cast<uint8_t>(run[i * 4 + 2] >> 8);
        out[i * 3 + 1] = static_cast<uint8_t>(run[i * 4 + 1] >> 8);
        out[i * 3 + 2] = static_cast<uint8_t>(run[i * 4] >> 8);
    }
}

#include "engine/compositing_simd_body.h"

namespace merge {
#include "engine/merge_fast_body.h"
} // namespace merge

} // namespace portable

#if CVX_HAVE_X86
// Implemented in compositing_fast_sse2.cpp and compositing_fast_avx2.cpp.
namespace sse2 {
void normalOver(const uint16_t* src, uint16_t* dst, uint32_t k, bool keepAlpha,
                std::size_t count) noexcept;
void normalOverOpaqueStack(const StackStep* steps, std::size_t n, const uint16_t* base,
                           uint16_t* run, std::size_t count, std::size_t step) noexcept;
void bgrFromRun(const uint16_t* run, uint8_t* out, std::size_t count) noexcept;
namespace merge {
// Returns the number of pixels finished, counted from the start of the run; mergeNormal advances
// both pointers by it.
std::size_t mergeVectors(uint16_t* paint, uint16_t* dst, uint32_t k, bool keepAlpha,
                         std::size_t count) noexcept;
} // namespace merge
} // namespace sse2
namespace avx2 {
void normalOver(const uint16_t* src, uint16_t* dst, uint32_t k, bool keepAlpha,
                std::size_t count) noexcept;
void normalOverOpaqueStack(const StackStep* steps, std::size_t n, const uint16_t* base,
                           uint16_t* run, std::size_t count, std::size_t step) noexcept;
void bgrFromRun(const uint16_t* run, uint8_t* out, std::size_t count) noexcept;
namespace merge {
std::size_t mergeVectors(uint16_t* paint, uint16_t* dst, uint32_t k, bool keepAlpha,
                         std::size_t count) noexcept;
} // namespace merge
} // namespace avx2

namespace {
using platform::cpu::Family;
using platform::cpu::Level;

Level form() noexcept {
    return platform::cpu::formOf(Family::compositing);
}
} // namespace
#endif

void normalOver(const uint16_t* src, uint16_t* dst, uint32_t k, bool keepAlpha,
                std::size_t count) noexcept {
#if CVX_HAVE_X86
    // Both x86 cases return, so only the portable choice reaches the code below the switch.
    switch (form()) {
    case Level::avx2:
        return avx2::normalOver(src, dst, k, keepAlpha, count);
    case Level::sse2:
        return sse2::normalOver(src, dst, k, keepAlpha, count);
    case Level::portable:
        break;
    }
#endif
    // The flag becomes a template argument here, so the pixel loop is compiled separately for each
    // case and doesn't test it.
    keepAlpha ? portable::overBody<true>(src, dst, k, count)
              : portable::overBody<false>(src, dst, k, count);
}

void normalOverOpaqueStack(const StackStep* steps, std::size_t n, const uint16_t* base,
                           uint16_t* run, std::size_t count, std::size_t step) noexcept {
#if CVX_HAVE_X86
    switch (form()) {
    case Level::avx2:
        return avx2::normalOverOpaqueStack(steps, n, base, run, count, step);
    case Level::sse2:
        return sse2::normalOverOpaqueStack(steps, n, base, run, count, step);
    case Level::portable:
        break;
    }
#endif
    // Splits on the step: packed layers (step 1) use plain loads, other steps gather pixel by
    // pixel.
    portable::stackDispatch(steps, n, base, run, count, step);
}

void bgrFromRun(const uint16_t* run, uint8_t* out, std::size_t count) noexcept {
#if CVX_HAVE_X86
    switch (form()) {
    case Level::avx2:
        return avx2::bgrFromRun(run, out, count);
    case Level::sse2:
        return sse2::bgrFromRun(run, out, count);
    case Level::portable:
        break;
    }
#endif
    portable::bgrFromRun(run, out, count);
}

void mergeNormal(uint16_t* paint, uint16_t* dst, uint32_t k, bool keepAlpha,
                 std::size_t count) noexcept {
    if (!paint || !dst || count == 0) return;
    // Opacity above 256 counts as full, so both the x86 part and the portable part of one run see
    // the same value.
    if (k > 256) k = 256;
    // Stays 0 when the portable form is chosen or x86 is not built, so the last call then covers
    // the whole run.
    std::size_t done = 0;
#if CVX_HAVE_X86
    switch (form()) {
    case Level::avx2:
        done = avx2::merge::mergeVectors(paint, dst, k, keepAlpha, count);
        break;
    case Level::sse2:
        done = sse2::merge::mergeVectors(paint, dst, k, keepAlpha, count);
        break;
    case Level::portable:
        break;
    }
#endif
    // A pixel is four values: with 8 of 10 pixels done, both pointers move 32 values and 2 pixels
    // remain.
    paint += done * 4, dst += done * 4, count -= done;
    portable::merge::mergeVectors(paint, dst, k, keepAlpha, count);
}

} // namespace cvx::fast
