// The six memory figures against the kernel's own reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

#include "corvex/corvex.h"
#include "platform/sysinfo/meminfo.h"
#include "system/memory.h"

namespace {

// A "Name: value kB" field of a /proc file, read by the test itself; -1 when missing.
long long procField(const char* file, const char* name) {
    std::FILE* f = std::fopen(file, "r");
    if (!f) return -1;
    char line[256];
    long long v = -1;
    const std::size_t n = std::strlen(name);
    while (std::fgets(line, sizeof line, f))
        if (!std::strncmp(line, name, n) && line[n] == ':') {
            // If no number follows, v keeps its -1, the same answer as for a missing field.
            std::sscanf(line + n + 1, "%lld", &v);
            break;
        }
    std::fclose(f);
    return v;
}

TEST(MemoryFigures, PhysicalAndSwapFromMeminfo) {
    // The kernel reports kB, so shifting by 10 gives whole MiB: 16384000 kB becomes 16000.
    EXPECT_EQ(CVX_GetTotalPhyMemory(), procField("/proc/meminfo", "MemTotal") >> 10);
    EXPECT_EQ(CVX_GetTotalPgMemory(), procField("/proc/meminfo", "SwapTotal") >> 10);
    // Equality is allowed because both figures are 0 on a machine without swap.
    EXPECT_LE(CVX_GetAvailPgMemory(), CVX_GetTotalPgMemory());
    EXPECT_GT(CVX_GetAvailPhyMemory(), 0u);
    EXPECT_LE(CVX_GetAvailPhyMemory(), CVX_GetTotalPhyMemory());
}

// Partial mebibytes are dropped, so 1.5 MiB counts as 1. The largest exact result comes from 2^52
// - 1 bytes; 2^52 bytes would be 2^32 MiB, one more than 32 bits hold, and stays at 4294967295.
TEST(MemoryFigures, WholeMebibytesSaturating) {
    const struct {
        uint64_t bytes;
        uint32_t mib;
    } cases[] = {
        {0, 0},
        {(1u << 20) - 1, 0},
        {3u << 19, 1}, // 1.5 MiB
        {2ull << 30, 2048},
        {(1ull << 52) - 1, 4294967295u},
        {1ull << 52, 4294967295u},
        {UINT64_MAX, 4294967295u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cvx::system::toMiB(c.bytes), c.mib) << c.bytes;
}

TEST(MemoryFigures, VmSizeFromStatusText) {
    // VmPeak comes first with another number, so taking the first kB value would give 999 instead
    // of 12345.
    uint64_t bytes = 1;
    EXPECT_TRUE(cvx::platform::sysinfo::parseVmSize(
        "Name:\tcvx\nVmPeak:\t  999 kB\nVmSize:\t   12345 kB\nVmRSS: 1 kB\n", bytes));
    EXPECT_EQ(bytes, 12345u * 1024);
    EXPECT_FALSE(cvx::platform::sysinfo::parseVmSize("Name:\tcvx\nVmRSS: 1 kB\n", bytes));
    EXPECT_FALSE(cvx::platform::sysinfo::parseVmSize("VmSize: lots\n", bytes));
}

TEST(MemoryFigures, AddressSpaceUnderALimit) {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    const rlim_t limit = rlim_t{64} << 30;
    // A soft limit can't be set above the hard one, so 64 GiB must fit below it.
    if (old.rlim_max != RLIM_INFINITY && old.rlim_max < limit) GTEST_SKIP() << "hard limit";
    // Read before the limit is lowered, because opening and reading the file may itself allocate.
    const long long vmKiB = procField("/proc/self/status", "VmSize");
    ASSERT_GT(vmKiB, 0);

    // Nothing between setting and restoring the limit maps memory.
    rlimit lowered = old;
    // Only the soft limit changes; lowering the hard one could not be undone without privilege.
    lowered.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    const uint32_t total = CVX_GetTotalVirMemory();
    const uint32_t available = CVX_GetAvailVirMemory();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &old), 0);

    // 64 GiB is 64 * 1024 = 65536 MiB.
    EXPECT_EQ(total, 65536u);
    const uint64_t vm = static_cast<uint64_t>(vmKiB) * 1024;
    // With 1 GiB mapped this expects 63 GiB, or 64512 MiB; a process already at or past the limit
    // has 0 left.
    EXPECT_EQ(available, vm < limit ? (limit - vm) >> 20 : 0);

    // Only without a limit does the total show the whole user address space.
    if (old.rlim_cur == RLIM_INFINITY) {
#if defined(__x86_64__)
        EXPECT_EQ(CVX_GetTotalVirMemory(), 134217728u); // 2^47 bytes
#endif
        EXPECT_EQ(CVX_GetTotalVirMemory(),
                  cvx::system::toMiB(cvx::platform::sysinfo::userAddressSpace()));
        EXPECT_LT(CVX_GetAvailVirMemory(), CVX_GetTotalVirMemory());
    }
}

} // namespace
