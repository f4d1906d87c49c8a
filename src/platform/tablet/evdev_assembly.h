// Assembly of pen packets from Linux input events: pure functions of the event sequence, so
// recorded `struct input_event` runs test them without a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <linux/input.h>

#include "platform/tablet/device.h"

namespace cvx::platform::tablet {

inline constexpr std::size_t kQueueSize = 256;

struct AxisRange {
    int32_t min = 0;
    int32_t max = 0;
};

// The pen's position axes and the screen they map onto (0 x 0: positions stay in device
// units).
struct PenGeometry {
    AxisRange x, y;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
};

// The device state a packet is taken from.
struct PenState {
    int32_t x = 0, y = 0, pressure = 0;
    bool pen = false;    // BTN_TOOL_PEN down
    bool rubber = false; // BTN_TOOL_RUBBER down
};

// (v - min) * screen / (max - min + 1) in 64-bit integers, saturated to 32 bits; the value
// unchanged when `screen` is 0 or the axis is empty.
int32_t scaleToScreen(int32_t v, AxisRange axis, int32_t screen) noexcept;

// Packets waiting to be fetched, oldest first; packets arriving when it is full are dropped.
class PacketQueue {
  public:
    void push(const Packet& p) noexcept;
    std::size_t take(Packet* out, std::size_t max) noexcept; // from the front
    std::size_t clear() noexcept;                            // the count dropped
    std::size_t size() const noexcept { return size_; }

  private:
    Packet items_[kQueueSize];
    std::size_t head_ = 0, size_ = 0;
};

// Turns events into packets: every SYN_REPORT queues one packet from the current state.
// Status 16 while the rubber tool is down, 1 on the report where the tool leaves
// proximity, else 0.
class PacketAssembler {
  public:
    PacketAssembler(const PenGeometry& geometry, const PenState& initial) noexcept
        : geometry_(geometry), state_(initial), inProximity_(initial.pen || initial.rubber) {}
    void feed(const input_event& ev, PacketQueue& queue) noexcept;
    const PenState& state() const noexcept { return state_; }

  private:
    PenGeometry geometry_;
    PenState state_;
    bool inProximity_;
};

} // namespace cvx::platform::tablet
