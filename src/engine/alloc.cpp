#include "engine/alloc.h"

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
    return zero ? std::calloc(1, bytes) : std::malloc(bytes);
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
