// Tablet input through the exported interface, on recorded packets.
#include <gtest/gtest.h>

#include <string>

#include "corvex/corvex.h"
#include "recording_file.h"

using cvxtest::replay;

namespace {

class Tablet : public ::testing::Test {
  protected:
    void SetUp() override {
        CVX_CloseTablet();
        CVX_SetLastError("");
    }
    void TearDown() override {
        CVX_CloseTablet();
        unsetenv("CORVEX_TABLET_REPLAY");
        EXPECT_STREQ(CVX_GetLastError(), ""); // nothing here stores a text
    }
};

// Every reader for one index.
struct Reading {
    int32_t pressure, raw, invert;
    uint32_t status;
    int32_t x, y;
};
Reading read(uint32_t i) {
    // The raw reader first: it must not move the last pressure the other reader sets.
    const int32_t raw = CVX_ReadRawTabletPressure(i);
    return {CVX_ReadTabletPressure(i), raw,
            CVX_IsPacketInvert(i),     CVX_PacketStatus(i),
            CVX_ReadTabletX(i),        CVX_ReadTabletY(i)};
}
void expectNoPacket(uint32_t i) {
    EXPECT_EQ(CVX_ReadRawTabletPressure(i), 0) << i;
    EXPECT_EQ(CVX_IsPacketInvert(i), 0) << i;
    EXPECT_EQ(CVX_PacketStatus(i), 0u) << i;
    EXPECT_EQ(CVX_ReadTabletX(i), 0) << i;
    EXPECT_EQ(CVX_ReadTabletY(i), 0) << i;
}

TEST_F(Tablet, PacketsOnAnAxisFromZero) {
    replay("axis0.rec", "pressure 0 1000\n"
                        "packet 0 10 20 0\n"
                        "packet 0 11 21 555\n"
                        "packet 0 12 22 1000\n"
                        "packet 0 13 23 4000000000\n" // far above the axis
                        "packet 16 -14 24 500\n"
                        "packet 17 15 -25 500\n"
                        "packet 0xFFFFFFEF 2147483647 -2147483648 500\n"
                        "packet 4 0 0 1\n");
    ASSERT_EQ(CVX_InitTablet(nullptr), 1);
    ASSERT_EQ(CVX_ReadTabletPackets(), 8);
    const Reading expected[] = {
        {1, 0, 0, 0, 10, 20},
        {55, 55, 0, 0, 11, 21},
        {100, 100, 0, 0, 12, 22},
        {100, 100, 0, 0, 13, 23},
        {50, 50, 1, 16, -14, 24},
        {50, 50, 1, 17, 15, -25},
        {50, 50, 0, 0xFFFFFFEF, INT32_MAX, INT32_MIN},
        {1, 0, 0, 4, 0, 0},
    };
    for (uint32_t i = 0; i < 8; ++i) {
        const Reading r = read(i);
        EXPECT_EQ(r.pressure, expected[i].pressure) << i;
        EXPECT_EQ(r.raw, expected[i].raw) << i;
        EXPECT_EQ(r.invert, expected[i].invert) << i;
        EXPECT_EQ(r.status, expected[i].status) << i;
        EXPECT_EQ(r.x, expected[i].x) << i; // origin (0, 0): screen positions
        EXPECT_EQ(r.y, expected[i].y) << i;
    }
}

TEST_F(Tablet, PressureOnAnAxisStartingAbove0) {
    replay("axis100.rec", "pressure 100 1100\n"
                          "packet 0 0 0 100\npacket 0 0 0 600\npacket 0 0 0 1100\n"
                          "packet 0 0 0 50\npacket 0 0 0 2000\n");
    ASSERT_EQ(CVX_InitTablet(nullptr), 1);
    ASSERT_EQ(CVX_ReadTabletPackets(), 5);
    const int32_t pressure[] = {1, 50, 100, 1, 100};
    const int32_t raw[] = {0, 50, 100, 0, 100};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(CVX_ReadTabletPressure(i), pressure[i]) << i;
        EXPECT_EQ(CVX_ReadRawTabletPressure(i), raw[i]) << i;
    }
}

TEST_F(Tablet, IndexesBeyondTheBatchReadNothing) {
    replay("stale.rec", "pressure 0 100\n"
                        "packet 16 1 1 50\npacket 16 2 2 50\npacket 16 3 3 50\nend\n"
                        "packet 16 9 9 70\nend\n");
    ASSERT_EQ(CVX_InitTablet(nullptr), 1);
    ASSERT_EQ(CVX_ReadTabletPackets(), 3);
    ASSERT_EQ(CVX_ReadTabletPackets(), 1);
    // Slots 1 and 2 still hold the first batch's packets: they are not reported.
    for (uint32_t i : {1u, 2u, 255u, 256u, 1000u, 0xFFFFFFFFu})
        expectNoPacket(i);
    EXPECT_EQ(CVX_ReadTabletX(0), 9);
    EXPECT_EQ(CVX_ReadTabletPackets(), 0); // past the recording: an empty batch
    expectNoPacket(0);
    // Closed: nothing, even for the packet that was fetched.
    ASSERT_EQ(CVX_InitTablet(nullptr), 1);
    ASSERT_EQ(CVX_ReadTabletPackets(), 3);
    ASSERT_EQ(CVX_CloseTablet(), 1);
    EXPECT_EQ(CVX_CloseTablet(), 0);
    for (uint32_t i : {0u, 3u, 256u, 0xFFFFFFFFu})
        expectNoPacket(i);
    EXPECT_EQ(CVX_ReadTabletPackets(), 0);
    EXPECT_EQ(CVX_ResetTabletPressure(), 0);
    EXPECT_EQ(CVX_SetTabletOrigin(), 0);
}

TEST_F(Tablet, PressureRamps) {
    // No tablet: the last pressure, 10 on every call after a reset.
    setenv("CORVEX_TABLET_REPLAY", (::testing::TempDir() + "/no-such-file.rec").c_str(), 1);
    ASSERT_EQ(CVX_InitTablet(nullptr), 0);
    EXPECT_EQ(CVX_ResetTabletPressure(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CVX_ReadTabletPressure(0), 10);

    // An empty batch after a reset ramps from 10.
    replay("empty.rec", "pressure 0 1000\nend\nend\n");
    ASSERT_EQ(CVX_InitTablet(nullptr), 1);
    EXPECT_EQ(CVX_ResetTabletPressure(), 0);
    EXPECT_EQ(CVX_ReadTabletPackets(), 0);
    for (int32_t expected : {10, 35, 60, 85, 100, 100})
        EXPECT_EQ(CVX_ReadTabletPressure(0), expected);

    // After a packet of 55 the ramp starts from it; the raw reader never moves it.
    replay("p55.rec", "pressure 0 1000\npacket 0 0 0 555\npacket 0 0 0 900\n");
    ASSERT_EQ(CVX_InitTablet(nullptr), 1);
    ASSERT_EQ(CVX_ReadTabletPackets(), 2);
    EXPECT_EQ(CVX_ReadTabletPressure(0), 55);
    EXPECT_EQ(CVX_ReadRawTabletPressure(1), 90);
    for (int32_t expected : {55, 80, 100, 100})
        EXPECT_EQ(CVX_ReadTabletPressure(2), expected);
}

std::string batches(int a, int b) {
    std::string text = "pressure 0 10\n";
    for (int i = 0; i < a; ++i)
        text += "packet 0 " + std::to_string(i) + " 0 5\n";
    text += "end\n";
    for (int i = 0; i < b; ++i)
        text += "packet 0 " + std::to_string(i) + " 0 5\n";
    return text + "end\n";
}

TEST_F(Tablet, ResetDropsOneBatchAndFetchKeeps256) {
    replay("300.rec", batches(300, 300));
    ASSERT_EQ(CVX_InitTablet(nullptr), 1);
    EXPECT_EQ(CVX_ResetTabletPressure(), 300);
    EXPECT_EQ(CVX_ReadTabletPackets(), 256);
    EXPECT_EQ(CVX_ReadTabletX(255), 255);
    expectNoPacket(256);
    EXPECT_EQ(CVX_ResetTabletPressure(), 0); // past the recording

    replay("1200.rec", batches(1200, 0));
    ASSERT_EQ(CVX_InitTablet(nullptr), 1);
    EXPECT_EQ(CVX_ResetTabletPressure(), 1000); // at most 1000 a reset
}

TEST_F(Tablet, OpeningAgainRestartsTheRecording) {
    replay("restart.rec", "pressure 0 10\npacket 0 1 0 0\nend\n"
                          "packet 0 2 0 0\npacket 0 2 0 0\nend\n");
    ASSERT_EQ(CVX_InitTablet(nullptr), 1);
    ASSERT_EQ(CVX_ReadTabletPackets(), 1);
    ASSERT_EQ(CVX_ReadTabletPackets(), 2);
    ASSERT_EQ(CVX_InitTablet(nullptr), 1); // closes the open context first
    expectNoPacket(0);                     // the new context has fetched nothing yet
    ASSERT_EQ(CVX_ReadTabletPackets(), 1);
    EXPECT_EQ(CVX_ReadTabletX(0), 1);
    ASSERT_EQ(CVX_CloseTablet(), 1);
    EXPECT_EQ(CVX_CloseTablet(), 0);
}

TEST_F(Tablet, BadRecordingsOpenNothing) {
    const char* bad[] = {
        "pressure 500 500\npacket 0 0 0 500\n", // max = min: no usable axis
        "pressure 9 3\n",                       // max < min
        "packet 0 1 2 3\n",                     // no pressure line
        "pressure 0 10\nstroke 0 0 0 0\n",      // unknown word
        "pressure 0 10\npacket 0 zero 0 0\n",   // bad number
    };
    for (const char* text : bad) {
        // A good context first: a failed open leaves none behind.
        replay("good.rec", "pressure 0 10\npacket 0 1 0 5\n");
        ASSERT_EQ(CVX_InitTablet(nullptr), 1);
        replay("bad.rec", text);
        EXPECT_EQ(CVX_InitTablet(nullptr), 0) << text;
        EXPECT_EQ(CVX_ReadTabletPackets(), 0) << text;
        EXPECT_EQ(CVX_CloseTablet(), 0) << text;
    }
}

} // namespace
