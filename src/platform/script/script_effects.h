// The built-in script effects: one table row per effect, number and name in the row.
#pragma once

#include <span>

#include "platform/script/script.h"

namespace cvx::platform::script {

std::span<const EffectRow> builtinEffects() noexcept;

} // namespace cvx::platform::script
