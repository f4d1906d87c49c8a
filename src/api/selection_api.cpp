// Exports: selection mask.
#include "api/clicked_colour.h"
#include "api/guard.h"
#include "base/error_texts.h"
#include "corvex/corvex.h"
#include "selection/mask.h"
#include "selection/tools.h"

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

// The two points travel in the order given: nothing at this level sorts them or limits level, so
// maskEllipse receives reversed points as they are.
void CVX_IPLMaskEllipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level) noexcept {
    guarded(err::IPLMaskEllipse, [&] { selection::maskEllipse(x0, y0, x1, y1, level); });
}
void CVX_IPLMaskRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level) noexcept {
    guarded(err::IPLMaskRectangle, [&] { selection::maskRectangle(x0, y0, x1, y1, level); });
}
void CVX_IPLMaskWand(int32_t x, int32_t y, int32_t tolerance, int32_t level,
                     const char* mode) noexcept {
    // clickedColour is an argument of maskWand, so it finishes before maskWand starts, and because
    // both calls sit in the lambda, a throw from either falls under the same guard.
    guarded(err::IPLMaskWand,
            [&] { selection::maskWand(x, y, tolerance, level, mode, api::clickedColour(x, y)); });
}

} // extern "C"
