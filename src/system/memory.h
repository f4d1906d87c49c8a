// Memory figures in whole mebibytes, read afresh at every call. Byte counts are shifted
// right by 20 in 64 bits and saturate at 4294967295; a figure whose source cannot be read
// is 0.
#pragma once

#include <cstdint>

namespace cvx::system {

enum class MemoryFigure {
    TotalPhysical,
    AvailablePhysical, // MemAvailable (MemFree on kernels without it)
    TotalPaging,       // swap
    AvailablePaging,
    TotalVirtual,     // the soft address-space limit, else the user address space
    AvailableVirtual, // that total less the process's mapped size
};

uint32_t memoryFigure(MemoryFigure which) noexcept;

// Bytes as whole mebibytes, saturated to 32 bits.
uint32_t toMiB(uint64_t bytes) noexcept;

} // namespace cvx::system
