/*
 * Hands value 3 and the flag true to detail::windowExtreme, which does the work and supplies the
 * result.
 */
#include "platform/script/extreme_effects_common.h"
#include "platform/script/filter_effects.h"

namespace cvx::platform::script {

bool maximumEffect(uint8_t* bgra, int32_t width, int32_t height,
                   const EffectValues& values) noexcept {
    return detail::windowExtreme(bgra, width, height, values[3], true);
}

} // namespace cvx::platform::script
