// Tablet input: one context on a pen provider, the last batch of up to 256 packets and the
// questions the host asks about them. Pressure is normalised to 0-100 on the provider's
// axis; for packets the batch does not hold (mouse input) the pressure ramps up by 25.
// The state is the `TabletState` group of engine/state.h, owned here.
#pragma once

#include <cstdint>

namespace cvx::tablet {

inline constexpr uint32_t kDiscardLimit = 1000;

// Closes an open context first, then opens one on the recording named by
// $CORVEX_TABLET_REPLAY when it is set, else on the first pen input device. 1 when a
// context with a usable pressure axis opened, else 0.
int32_t open(void* window) noexcept;
// 1 when the context was open and is now closed, else 0.
int32_t close() noexcept;
// With a context and a window: the window's origin on the screen becomes the origin that
// positions are given against. 1 on success; otherwise 0 and the origin stays.
int32_t setOriginFromWindow() noexcept;
// The last pressure becomes 10; the packets that arrived are dropped. The count dropped.
int32_t resetPressure() noexcept;
// Fetches the next batch; its packet count.
int32_t readPackets() noexcept;

// Per packet of the last batch; 0 for an index at or beyond the count or without a context.
int32_t pressure(uint32_t index) noexcept; // 1-100, or the ramp (see above)
int32_t rawPressure(uint32_t index) noexcept;
int32_t isInverted(uint32_t index) noexcept;
uint32_t status(uint32_t index) noexcept;
int32_t x(uint32_t index) noexcept;
int32_t y(uint32_t index) noexcept;

} // namespace cvx::tablet
