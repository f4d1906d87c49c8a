// The processor levels this machine can run, for tests that hold every form of a kernel
// family to the same bits.
#pragma once

#include <vector>

#include "platform/cpu/cpu.h"

namespace cvx::test {

// Every level from portable up to the machine's own.
inline std::vector<platform::cpu::Level> cpuLevels() {
    std::vector<platform::cpu::Level> levels;
    for (int l = 0; l <= static_cast<int>(platform::cpu::machineLevel()); ++l)
        levels.push_back(static_cast<platform::cpu::Level>(l));
    return levels;
}

// Every family runs at `level` while this is in scope, then at the level chosen at load.
class ScopedCpuLevel {
  public:
    explicit ScopedCpuLevel(platform::cpu::Level level) { platform::cpu::setLevel(level); }
    ~ScopedCpuLevel() { platform::cpu::restoreLoadLevel(); }
    ScopedCpuLevel(const ScopedCpuLevel&) = delete;
    ScopedCpuLevel& operator=(const ScopedCpuLevel&) = delete;
};

} // namespace cvx::test
