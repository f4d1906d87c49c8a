// Exports: display rendering.
#include "corvex/corvex.h"
#include "engine/render.h"

using namespace cvx;

extern "C" {

// The buffer's size is not passed, so the host must supply memory that covers what the stride and
// rectangle imply.
void CVX_Render(uint8_t* buffer, int32_t stride, int32_t x, int32_t y, int32_t width,
                int32_t height) noexcept {
    render(buffer, stride, x, y, width, height);
}
int32_t CVX_SetTracingMode(int32_t on) noexcept {
    return setTracingMode(on);
}

} // extern "C"
