/*
 * Keeps one shared random generator, seeded when loaded; seed() replaces its whole state, and
 * initialize() returns it to the fixed start, so later draws repeat.
 */
#include "platform/effects/effects.h"

#include "platform/effects/effects_util.h"

namespace cvx::platform::effects {
namespace detail {

namespace {
constexpr uint64_t kFixedSeed = 0x5EEDu;
Random gGenerator{kFixedSeed};
} // namespace

Random& generator() noexcept {
    return gGenerator;
}

} // namespace detail

using namespace detail;

bool initialize() noexcept {
    seed(0x5EEDu);
    return true;
}

void seed(uint32_t value) noexcept {
    generator() = Random{value};
}

} // namespace cvx::platform::effects
