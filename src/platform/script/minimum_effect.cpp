/*
 * Hands value 3 to detail::windowExtreme as the maximum effect does, but with the flag false, and
 * returns that call's result.
 */
#include <algorithm>

#include "platform/script/extreme_effects_common.h"
#include "platform/script/filter_effects.h"
#include "platform/script/filter_support.h"

namespace cvx::platform::script {

bool minimumEffect(uint8_t* bgra, int32_t width, int32_t height,
                   const EffectValues& values) noexcept {
    return detail::windowExtreme(bgra, width, height, values[3], false);
}

} // namespace cvx::platform::script
