/*
 * Adapts the drop shadow to the table's bool form and hands out one shared default table.
 */
#include "imageops/effects/operations.h"

namespace cvx::imageops::effects {

bool dropShadowOp(const platform::ConstImageView& src, int32_t distance, int32_t softness,
                  int32_t angle, platform::OwnedImage& out) noexcept {
    out = platform::effects::dropShadow(src, distance, softness, angle);
    return !out.empty();
}

const Operations& platformOperations() noexcept {
    // Filled from the member defaults on the first call.
    static const Operations ops{};
    return ops;
}

} // namespace cvx::imageops::effects
