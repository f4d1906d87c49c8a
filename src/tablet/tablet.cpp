/*
 * Keeps one pen device, its last batch of packets and the pressure scale in the shared engine
 * state. open chooses the device and derives the scale, readPackets replaces the batch, and the
 * per-packet questions then read from it by index. Positions are given against an origin that
 * setOriginFromWindow takes from the window passed to open. pressure also updates the last
 * pressure, so the order of its calls affects later answers.
 */
#include "tablet/tablet.h"

#include <cstdlib>
#include <memory>

#include "engine/state.h"
#include "platform/desktop/desktop_queries.h"
#include "platform/tablet/device.h"

namespace cvx::tablet {
namespace {

using platform::tablet::Device;
using platform::tablet::Packet;

constexpr int32_t kResetPressure = 10;
constexpr int32_t kRampStep = 25;
constexpr const char* kReplayVariable = "CORVEX_TABLET_REPLAY";

TabletState& tabletState() noexcept {
    return state().tablet;
}

// The one bounds check for the per-packet questions: null without a context or past the batch,
// which they turn into 0 or the ramp.
const Packet* packetAt(uint32_t index) noexcept {
    const TabletState& s = tabletState();
    return s.context && index < s.count ? &s.packets[index] : nullptr;
}

// (clamp(raw, min, max) - min) * scale, truncated: 0-100 on any axis.
int32_t normalised(uint32_t raw) noexcept {
    // On an axis from 100 to 1100 the scale is 0.1, so raw 605 gives 505 x 0.1 = 50.5, cut to 50,
    // and raw 50 is raised to 100 and gives 0.
    const TabletState& s = tabletState();
    int64_t v = raw;
    if (v < s.pressureMin) v = s.pressureMin;
    if (v > s.pressureMax) v = s.pressureMax;
    const auto offset = static_cast<uint32_t>(v - s.pressureMin);
    return static_cast<int32_t>(static_cast<float>(offset) * s.pressureScale);
}

// A screen position against the origin; the difference wraps in 32 bits rather than
// overflows.
int32_t fromOrigin(int32_t position, int32_t origin) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(position) - static_cast<uint32_t>(origin));
}

} // namespace

int32_t open(void* window) noexcept {
    TabletState& s = tabletState();
    // The old context and batch go first, so a failed open leaves no context. The origin and the
    // last pressure carry over.
    s.context.reset();
    s.count = 0;
    s.window = window;
    std::unique_ptr<Device> device;
    const char* replay = std::getenv(kReplayVariable);
    if (replay && *replay) {
        device = platform::tablet::openRecording(replay);
    } else {
        int32_t w = 0, h = 0;
        platform::screenSize(w, h); // device units when there is no display
        device = platform::tablet::openInputDevice(w, h);
    }
    if (!device) return 0;
    const platform::tablet::PressureAxis axis = device->pressureAxis();
    if (axis.max <= axis.min) return 0; // no usable pressure axis
    s.pressureMin = axis.min;
    s.pressureMax = axis.max;
    // Subtracting in 64 bits keeps an axis with a negative minimum from overflowing; the check
    // above rules out a division by zero.
    const auto range = static_cast<uint32_t>(static_cast<int64_t>(axis.max) - axis.min);
    s.pressureScale = 100.0f / static_cast<float>(range);
    s.context = std::move(device);
    return 1;
}

int32_t close() noexcept {
    TabletState& s = tabletState();
    if (!s.context) return 0;
    s.context.reset();
    s.count = 0;
    return 1;
}

int32_t setOriginFromWindow() noexcept {
    TabletState& s = tabletState();
    // The pointer carries a window number, not an address to follow, and has to fit 32 bits.
    const auto id = reinterpret_cast<uintptr_t>(s.window);
    if (!s.context || id == 0 || id > UINT32_MAX) return 0;
    // Read into locals, so a failed query keeps the old origin.
    int32_t x = 0, y = 0;
    if (!platform::windowOrigin(static_cast<uint32_t>(id), x, y)) return 0;
    s.originX = x;
    s.originY = y;
    return 1;
}

int32_t resetPressure() noexcept {
    TabletState& s = tabletState();
    s.lastPressure = kResetPressure;
    if (!s.context) return 0;
    return static_cast<int32_t>(s.context->discard(kDiscardLimit));
}

int32_t readPackets() noexcept {
    TabletState& s = tabletState();
    // Cleared first, so without a context the old packets are out of reach.
    s.count = 0;
    if (!s.context) return 0;
    s.count = static_cast<uint32_t>(s.context->fetch(s.packets.data(), s.packets.size()));
    return static_cast<int32_t>(s.count);
}

int32_t pressure(uint32_t index) noexcept {
    TabletState& s = tabletState();
    if (!s.context) return s.lastPressure;
    if (const Packet* p = packetAt(index)) {
        const int32_t v = normalised(p->pressure);
        // A held packet never reports 0 here; rawPressure does.
        s.lastPressure = v == 0 ? 1 : v;
        return s.lastPressure;
    }
    // The value is returned before it is raised: after a reset, calls give 10, 35, 60, 85, 100 and
    // then stay at 100.
    const int32_t ramp = s.lastPressure;
    s.lastPressure = ramp + kRampStep > 100 ? 100 : ramp + kRampStep;
    return ramp;
}

int32_t rawPressure(uint32_t index) noexcept {
    const Packet* p = packetAt(index);
    return p ? normalised(p->pressure) : 0;
}

int32_t isInverted(uint32_t index) noexcept {
    const Packet* p = packetAt(index);
    return p && (p->status & platform::tablet::kStatusEraser) ? 1 : 0;
}

uint32_t status(uint32_t index) noexcept {
    const Packet* p = packetAt(index);
    return p ? p->status : 0;
}

int32_t x(uint32_t index) noexcept {
    const Packet* p = packetAt(index);
    return p ? fromOrigin(p->x, tabletState().originX) : 0;
}

int32_t y(uint32_t index) noexcept {
    const Packet* p = packetAt(index);
    return p ? fromOrigin(p->y, tabletState().originY) : 0;
}

} // namespace cvx::tablet
