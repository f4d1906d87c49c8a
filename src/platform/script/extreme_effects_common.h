// The square window maximum and minimum of the script effects 25 and 26.
#pragma once

#include "platform/script/script.h"

namespace cvx::platform::script::detail {

// Replaces each colour channel by the largest (max true) or smallest value within radius r.
bool windowExtreme(uint8_t* bgra, int32_t width, int32_t height, int32_t radius, bool max) noexcept;

} // namespace cvx::platform::script::detail
