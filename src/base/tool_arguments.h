// Two arguments that the fills and the selection tools take from the host alike: a mode
// named by text, and a colour tolerance given as a percentage.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace cvx::args {

// True when `text` is exactly `name` (case included); a null text names no mode.
constexpr bool is(const char* text, const char* name) noexcept {
    return text != nullptr && std::string_view(text) == std::string_view(name);
}

// The largest squared distance between two colours of 8-bit channels, 3 x 255 x 255. The
// colour matchers accept a pixel when dr^2 + dg^2 + db^2 is at most the tolerance.
inline constexpr uint32_t kMaxColourDistance = 3 * 255 * 255;

// The tolerance for a percentage p (clamped to 0..100): trunc(p x 0.01 x 195075), computed in
// double precision, so 1 gives 1950 and 100 accepts every colour.
constexpr uint32_t colourTolerance(int32_t percent) noexcept {
    return static_cast<uint32_t>(std::clamp(percent, 0, 100) * 0.01 * kMaxColourDistance);
}

} // namespace cvx::args
