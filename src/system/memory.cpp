/*
 * Reads the system's memory or address-space figures into a local structure at each call and
 * converts the chosen byte count to mebibytes.
 */
#include "system/memory.h"

#include "platform/sysinfo/meminfo.h"

namespace cvx::system {

uint32_t toMiB(uint64_t bytes) noexcept {
    // The shift rounds down: 3145727 bytes give 2.
    const uint64_t mib = bytes >> 20;
    return mib > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(mib);
}

uint32_t memoryFigure(MemoryFigure which) noexcept {
    using namespace platform::sysinfo;
    // These two figures have their own reader, which leaves AvailablePaging as the default case
    // below.
    if (which == MemoryFigure::TotalVirtual || which == MemoryFigure::AvailableVirtual) {
        AddressSpace a;
        readAddressSpace(a);
        return toMiB(which == MemoryFigure::TotalVirtual ? a.total : a.available);
    }
    MemoryStatus m;
    readMemoryStatus(m);
    switch (which) {
    case MemoryFigure::TotalPhysical:
        return toMiB(m.totalPhysical);
    case MemoryFigure::AvailablePhysical:
        return toMiB(m.availablePhysical);
    case MemoryFigure::TotalPaging:
        return toMiB(m.totalSwap);
    default:
        return toMiB(m.freeSwap);
    }
}

} // namespace cvx::system
