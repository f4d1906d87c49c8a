// Exports: tablet input. None is guarded: nothing here throws.
#include "corvex/corvex.h"
#include "tablet/tablet.h"

using namespace cvx;

extern "C" {

int32_t CVX_InitTablet(void* window) noexcept {
    return tablet::open(window);
}
// No window is passed, so the origin depends on state the tablet code already holds.
int32_t CVX_SetTabletOrigin(void) noexcept {
    return tablet::setOriginFromWindow();
}
int32_t CVX_CloseTablet(void) noexcept {
    return tablet::close();
}
int32_t CVX_ResetTabletPressure(void) noexcept {
    return tablet::resetPressure();
}
int32_t CVX_ReadTabletPackets(void) noexcept {
    return tablet::readPackets();
}
// The index is unsigned in this and the other per-packet readers, so a host that passes -1 asks
// for packet 4294967295. A single upper-bound test is therefore enough to catch negative values
// too.
int32_t CVX_ReadTabletPressure(uint32_t index) noexcept {
    return tablet::pressure(index);
}
int32_t CVX_ReadRawTabletPressure(uint32_t index) noexcept {
    return tablet::rawPressure(index);
}
int32_t CVX_IsPacketInvert(uint32_t index) noexcept {
    return tablet::isInverted(index);
}
uint32_t CVX_PacketStatus(uint32_t index) noexcept {
    return tablet::status(index);
}
int32_t CVX_ReadTabletX(uint32_t index) noexcept {
    return tablet::x(index);
}
int32_t CVX_ReadTabletY(uint32_t index) noexcept {
    return tablet::y(index);
}

} // extern "C"
