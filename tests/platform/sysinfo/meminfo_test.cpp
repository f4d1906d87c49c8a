// Memory figures from the text of /proc/meminfo.
#include <gtest/gtest.h>

#include "platform/sysinfo/meminfo.h"

using namespace cvx::platform::sysinfo;

namespace {

TEST(MemInfo, ParsesTheFieldsInBytes) {
    const char* text = "MemTotal:       16318480 kB\n"
                       "MemFree:          123456 kB\n"
                       "MemAvailable:   10000000 kB\n"
                       "Buffers:          654321 kB\n"
                       "SwapTotal:       2097148 kB\n"
                       "SwapFree:        2000000 kB\n"
                       "HugePages_Total:       0\n";
    MemoryStatus m;
    ASSERT_TRUE(parseMemInfo(text, m));
    EXPECT_EQ(m.totalPhysical, 16318480ull * 1024);
    EXPECT_EQ(m.availablePhysical, 10000000ull * 1024);
    EXPECT_EQ(m.totalSwap, 2097148ull * 1024);
    EXPECT_EQ(m.freeSwap, 2000000ull * 1024);
}

TEST(MemInfo, OlderKernelsAndBadText) {
    MemoryStatus m;
    // Without MemAvailable the free figure stands in; swap fields may be missing.
    ASSERT_TRUE(parseMemInfo("MemTotal: 2048 kB\nMemFree: 512 kB", m));
    EXPECT_EQ(m.availablePhysical, 512u * 1024);
    EXPECT_EQ(m.freeSwap, 0u);
    // Lines that are not sizes are skipped; no total is a failure.
    EXPECT_FALSE(parseMemInfo("", m));
    EXPECT_FALSE(parseMemInfo("MemTotal: lots\nMemFree: 5 kB\n", m));
    EXPECT_FALSE(parseMemInfo("MemTotal: 99999999999999999999999 kB\n", m));
    EXPECT_EQ(m.totalPhysical, 0u);
}

TEST(MemInfo, ReadsThisMachine) {
    MemoryStatus m;
    ASSERT_TRUE(readMemoryStatus(m));
    EXPECT_GT(m.totalPhysical, 0u);
    EXPECT_GT(m.availablePhysical, 0u);
    EXPECT_LE(m.availablePhysical, m.totalPhysical);
}

} // namespace
