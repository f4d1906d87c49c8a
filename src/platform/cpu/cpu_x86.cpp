// Processor detection on x86-64 (compiled for x86-64 only).
#include "platform/cpu/detect.h"

namespace cvx::platform::cpu {

Level detectX86Level() noexcept {
    __builtin_cpu_init();
    // The check includes the system's support for the AVX register state.
    return __builtin_cpu_supports("avx2") ? Level::avx2 : Level::sse2;
}

} // namespace cvx::platform::cpu
