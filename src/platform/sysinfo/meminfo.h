// System memory figures read from the kernel's /proc/meminfo, and the process's address
// space. Shared by the history's automatic budget and the system memory queries.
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

// The process's user address space in bytes.
struct AddressSpace {
    uint64_t total = 0;     // the soft RLIMIT_AS when finite, else the user address space
    uint64_t available = 0; // total - VmSize, not below 0
};

// The user address space of a process on this processor: 2^47 bytes on x86-64, 2^48 on
// aarch64.
uint64_t userAddressSpace() noexcept;

// VmSize in bytes from the text of /proc/self/status; false when it is missing.
bool parseVmSize(std::string_view text, uint64_t& bytes) noexcept;

// Reads the limit and /proc/self/status afresh, without allocating memory (so it also
// answers when the address space is exhausted). A figure whose source cannot be read is 0;
// false when either could not be read.
bool readAddressSpace(AddressSpace& out) noexcept;

} // namespace cvx::platform::sysinfo
