// What the processor offers, one function per processor family, each in a file compiled only
// for that family (cpu_x86.cpp: x86-64).
#pragma once

#include "platform/cpu/cpu.h"

namespace cvx::platform::cpu {

// SSE2 on every x86-64 processor; AVX2 where the processor has it and the system saves its
// registers.
Level detectX86Level() noexcept;

} // namespace cvx::platform::cpu
