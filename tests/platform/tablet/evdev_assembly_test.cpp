// Pen packets assembled from recorded input event sequences.
#include <gtest/gtest.h>

#include <vector>

#include "platform/tablet/evdev_assembly.h"

using namespace cvx::platform::tablet;

namespace {

// The value-initialised event keeps a zero time stamp; only type, code and value are set.
input_event ev(uint16_t type, uint16_t code, int32_t value) {
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}
const input_event kSyn = ev(EV_SYN, SYN_REPORT, 0);

// The queue is new on each call, but the assembler belongs to the caller, so pen state carries
// over from one call to the next. The output is sized from the queue before take() empties it. A
// sequence with more than kQueueSize reports would lose its last packets.
std::vector<Packet> run(PacketAssembler& a, const std::vector<input_event>& events) {
    PacketQueue q;
    for (const input_event& e : events)
        a.feed(e, q);
    std::vector<Packet> out(q.size());
    q.take(out.data(), out.size());
    return out;
}

// Leaves the screen size at its default, so coordinates come out in raw axis units: ABS_X 10 gives
// x 10.
PenGeometry deviceUnits() {
    PenGeometry g;
    g.x = {0, 4095};
    g.y = {0, 4095};
    return g;
}

TEST(EvdevAssembly, ProximityAndEraser) {
    PacketAssembler a(deviceUnits(), PenState{});
    const std::vector<Packet> p = run(a, {
                                             ev(EV_KEY, BTN_TOOL_PEN, 1),
                                             ev(EV_ABS, ABS_X, 10),
                                             ev(EV_ABS, ABS_Y, 20),
                                             ev(EV_ABS, ABS_PRESSURE, 300),
                                             kSyn, // pen enters: 0
                                             ev(EV_ABS, ABS_X, 11),
                                             ev(EV_MSC, MSC_SERIAL, 5),
                                             kSyn, // moves: 0
                                             ev(EV_ABS, ABS_PRESSURE, 0),
                                             ev(EV_KEY, BTN_TOOL_PEN, 0),
                                             kSyn, // leaves: 1
                                             kSyn, // away: 0
                                             ev(EV_KEY, BTN_TOOL_RUBBER, 1),
                                             ev(EV_ABS, ABS_PRESSURE, 50),
                                             kSyn, // eraser: 16
                                             ev(EV_SYN, SYN_DROPPED, 0),
                                             ev(EV_ABS, ABS_Y, 21),
                                             kSyn, // still the eraser: 16
                                             ev(EV_KEY, BTN_TOOL_RUBBER, 0),
                                             kSyn, // eraser leaves: 1
                                         });
    // Status 1 appears only in the report where the tool leaves; the next report, with the tool
    // still away, is back to 0. While the eraser is near the value is 16, but its departure gives
    // 1, just as the pen's does.
    const uint32_t status[] = {0, 0, 1, 0, 16, 16, 1};
    // This must stop the test on a mismatch, because the loop and the fixed indexes below rely on
    // seven packets.
    ASSERT_EQ(p.size(), std::size(status)); // one packet per SYN_REPORT, none for SYN_DROPPED
    for (std::size_t i = 0; i < p.size(); ++i)
        EXPECT_EQ(p[i].status, status[i]) << i;
    EXPECT_EQ(p[0].x, 10);
    EXPECT_EQ(p[0].y, 20);
    EXPECT_EQ(p[0].pressure, 300u);
    EXPECT_EQ(p[1].x, 11);
    EXPECT_EQ(p[1].pressure, 300u); // the state carries over between reports
    EXPECT_EQ(p[2].pressure, 0u);
    // The y value fed after SYN_DROPPED is taken in, and the pressure of 50 set before it is kept.
    EXPECT_EQ(p[5].y, 21);
    EXPECT_EQ(p[5].pressure, 50u);
}

TEST(EvdevAssembly, InitialStateFromTheDevice) {
    PenState s;
    s.x = 7;
    s.rubber = true;
    PacketAssembler a(deviceUnits(), s);
    // The first report comes before any other event, so its packet shows the seeded state alone: x
    // 7 and the eraser near.
    const std::vector<Packet> p = run(a, {kSyn, ev(EV_KEY, BTN_TOOL_RUBBER, 0), kSyn});
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].status, 16u);
    EXPECT_EQ(p[0].x, 7);
    EXPECT_EQ(p[1].status, 1u);
}

// The expected values follow (v - min) * screen / (max - min + 1), with both axis ends included.
// For 4095 on 0..4095 and a screen of 1024 that is 4095 * 1024 / 4096 = 1023.75, cut to 1023, so
// the axis maximum lands on the last pixel. The axis {0, 0} is one unit wide, not empty, so its
// extreme inputs are multiplied by 65535; the product needs more than 32 bits before it is
// clamped.
TEST(EvdevAssembly, ScalingToTheScreen) {
    struct Case {
        int32_t v;
        AxisRange axis;
        int32_t screen;
        int32_t expected;
    } cases[] = {
        {0, {0, 4095}, 1024, 0},
        {2048, {0, 4095}, 1024, 512},
        {4095, {0, 4095}, 1024, 1023},
        {100, {100, 1099}, 1000, 0},
        {1099, {100, 1099}, 1000, 999},
        {99, {100, 1099}, 1000, -1},           // beyond the axis: off the screen edge
        {-20000, {-30000, 30000}, 600, 99},    // (10000 * 600) / 60001
        {1234, {0, 4095}, 0, 1234},            // no screen: device units
        {1234, {10, 5}, 1024, 1234},           // empty axis: device units
        {INT32_MAX, {0, 0}, 65535, INT32_MAX}, // saturated, never wrapped
        {INT32_MIN, {0, 0}, 65535, INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scaleToScreen(c.v, c.axis, c.screen), c.expected) << c.v << " " << c.screen;

    PenGeometry g;
    g.x = {0, 4095};
    g.y = {0, 2047};
    g.screenWidth = 1024;
    g.screenHeight = 768;
    // Each axis uses its own range and screen side: y is 1024 * 768 / 2048 = 384.
    PacketAssembler a(g, PenState{});
    const std::vector<Packet> p = run(a, {ev(EV_ABS, ABS_X, 4095), ev(EV_ABS, ABS_Y, 1024), kSyn});
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].x, 1023);
    EXPECT_EQ(p[0].y, 384);
}

TEST(EvdevAssembly, FullQueueDropsNewPackets) {
    PacketAssembler a(deviceUnits(), PenState{});
    PacketQueue q;
    // The queue holds 256 packets, so x values 0 to 255 are stored and the packets for 256 to 299
    // are dropped.
    for (int i = 0; i < 300; ++i) {
        a.feed(ev(EV_ABS, ABS_X, i), q);
        a.feed(kSyn, q);
    }
    EXPECT_EQ(q.size(), kQueueSize);
    Packet out[kQueueSize];
    ASSERT_EQ(q.take(out, 100), 100u); // from the front, oldest first
    EXPECT_EQ(out[0].x, 0);
    EXPECT_EQ(out[99].x, 99);
    // Dropped packets still updated the assembler's state, so this bare report carries x 299. It
    // joins the 156 packets left after taking 100, which makes 157.
    a.feed(kSyn, q); // room again: the newest state joins at the back
    ASSERT_EQ(q.take(out, kQueueSize), 157u);
    EXPECT_EQ(out[0].x, 100);
    EXPECT_EQ(out[155].x, 255);
    EXPECT_EQ(out[156].x, 299);
    EXPECT_EQ(q.take(out, kQueueSize), 0u);
    // A report without any change still queues a packet, and clear() returns how many it
    // discarded.
    a.feed(kSyn, q);
    a.feed(kSyn, q);
    EXPECT_EQ(q.clear(), 2u);
    EXPECT_EQ(q.size(), 0u);
}

} // namespace
