// System memory figures read from the kernel's /proc/meminfo. Shared by the history's
// automatic budget and the system memory queries.
#pragma once

#include <cstdint>
#include <string_view>

namespace cvx::platform::sysinfo {

// Byte counts; a field the kernel did not report stays 0.
struct MemoryStatus {
    uint64_t totalPhysical = 0;     // MemTotal
    uint64_t availablePhysical = 0; // MemAvailable (MemFree on kernels without it)
    uint64_t totalSwap = 0;         // SwapTotal
    uint64_t freeSwap = 0;          // SwapFree
};

// Parses the text of /proc/meminfo ("Name:   1234 kB" lines). Returns false when no
// physical memory total is found.
bool parseMemInfo(std::string_view text, MemoryStatus& out) noexcept;

// Reads /proc/meminfo afresh. Returns false (and an all-zero status) when it cannot be read.
bool readMemoryStatus(MemoryStatus& out) noexcept;

} // namespace cvx::platform::sysinfo
