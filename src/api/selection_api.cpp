// Exports: selection mask.
#include "corvex/corvex.h"
#include "selection/mask.h"

using namespace cvx;

extern "C" {

int32_t CVX_EnableMask(int32_t flag) noexcept {
    return selection::enableMask(flag);
}
int32_t CVX_DisplayMask(int32_t flag) noexcept {
    return selection::displayMask(flag);
}
void CVX_ClearMask(int32_t red, int32_t green, int32_t blue) noexcept {
    selection::clearMask(red, green, blue);
}

} // extern "C"
