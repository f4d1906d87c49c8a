#include "platform/script/script_effects.h"

#include <array>

#include "platform/script/rotate_effect.h"

namespace cvx::platform::script {
namespace {

// One row per effect number, in any order; features add the effects they use (growing the
// count with each row).
constexpr std::array<EffectRow, 1> kBuiltin{{
    {kRotateEffect, rotateEffect},
}};

} // namespace

std::span<const EffectRow> builtinEffects() noexcept {
    return kBuiltin;
}

} // namespace cvx::platform::script
