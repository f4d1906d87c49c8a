#include "engine/alloc.h"

#include <cstdlib>

#include <sys/mman.h>

namespace cvx::alloc {
namespace {
// -1: seam inert. Otherwise the number of allocations still allowed to succeed.
long g_allowed = -1;
} // namespace

void* allocateBytes(std::size_t bytes, bool zero) noexcept {
    if (bytes == 0) return nullptr;
    if (g_allowed >= 0) {
        if (g_allowed == 0) return nullptr;
        --g_allowed;
    }
    if (zero) return std::calloc(1, bytes);
    // Large blocks that the caller fills (new layer blocks, undo copies): aligned to and asked
    // for as 2 MB pages, so filling them faults in a page per 2 MB instead of per 4 KB. From
    // four such pages on, the rounding costs at most a quarter more address space.
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    if (bytes >= 4 * kHuge && bytes <= SIZE_MAX - kHuge) {
        const std::size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
        if (void* p = std::aligned_alloc(kHuge, rounded)) {
            madvise(p, rounded, MADV_HUGEPAGE); // advice only: a refusal changes nothing
            return p;
        }
    }
    return std::malloc(bytes);
}

void freeBytes(void* p) noexcept {
    std::free(p);
}

void armFailure(long successes) noexcept {
    g_allowed = successes < 0 ? 0 : successes;
}
void disarm() noexcept {
    g_allowed = -1;
}

} // namespace cvx::alloc
