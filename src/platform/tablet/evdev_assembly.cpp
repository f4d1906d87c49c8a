/*
 * Turns a sequence of kernel input events into pen packets and keeps them until a reader takes
 * them. Axis and tool-key events only update a running state; a SYN_REPORT scales that state to
 * the screen and pushes one packet into the caller's queue, so the values changed since the last
 * report arrive together. The queue is a fixed ring that never allocates.
 */
#include "platform/tablet/evdev_assembly.h"

#include <limits>

namespace cvx::platform::tablet {

int32_t scaleToScreen(int32_t v, AxisRange axis, int32_t screen) noexcept {
    // Both ends of the axis are included, so the highest value lands on the last pixel: with axis
    // 0 to 9999 and screen 1920, 9999 gives 1919.
    const int64_t span = static_cast<int64_t>(axis.max) - axis.min + 1;
    if (screen <= 0 || span <= 0) return v;
    const int64_t r = (static_cast<int64_t>(v) - axis.min) * screen / span;
    if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (r < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

void PacketQueue::push(const Packet& p) noexcept {
    if (size_ == kQueueSize) return;
    // The free slot wraps past the end of the array: head_ 250 with 10 packets queued writes slot
    // 4.
    items_[(head_ + size_) % kQueueSize] = p;
    ++size_;
}

std::size_t PacketQueue::take(Packet* out, std::size_t max) noexcept {
    const std::size_t n = size_ < max ? size_ : max;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = items_[(head_ + i) % kQueueSize];
    head_ = (head_ + n) % kQueueSize;
    size_ -= n;
    return n;
}

std::size_t PacketQueue::clear() noexcept {
    const std::size_t n = size_;
    head_ = size_ = 0;
    return n;
}

void PacketAssembler::feed(const input_event& ev, PacketQueue& queue) noexcept {
    switch (ev.type) {
    case EV_ABS:
        if (ev.code == ABS_X)
            state_.x = ev.value;
        else if (ev.code == ABS_Y)
            state_.y = ev.value;
        else if (ev.code == ABS_PRESSURE)
            state_.pressure = ev.value;
        break;
    case EV_KEY:
        if (ev.code == BTN_TOOL_PEN)
            state_.pen = ev.value != 0;
        else if (ev.code == BTN_TOOL_RUBBER)
            state_.rubber = ev.value != 0;
        break;
    case EV_SYN:
        if (ev.code == SYN_REPORT) {
            const bool near = state_.pen || state_.rubber;
            Packet p;
            // The rubber wins over everything else. Leaving proximity shows only once, because
            // inProximity_ still holds the previous report's value here.
            p.status = state_.rubber             ? kStatusEraser
                       : (inProximity_ && !near) ? kStatusLeftProximity
                                                 : 0;
            p.x = scaleToScreen(state_.x, geometry_.x, geometry_.screenWidth);
            p.y = scaleToScreen(state_.y, geometry_.y, geometry_.screenHeight);
            p.pressure = static_cast<uint32_t>(state_.pressure);
            queue.push(p);
            inProximity_ = near;
        }
        break;
    default:
        break;
    }
}

} // namespace cvx::platform::tablet
