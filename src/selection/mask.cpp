/*
 * Manages the selection mask in the shared state, a buffer of 16-bit values allocated for the
 * current picture and released with it, along with its enabled and shown flags.
 */
#include "selection/mask.h"

#include <algorithm>

#include "engine/picture.h"
#include "engine/state.h"

namespace cvx::selection {

uint16_t maskValueFromGrey(int64_t g) noexcept {
    if (g <= 255) return 0xFFFF;
    if (g >= 0xFF00) return 0;
    // Falls linearly between the ends: 256 gives 0xFE00 and 0x8000 gives 0x7F00.
    return static_cast<uint16_t>(0xFF00 - g);
}

int32_t enableMask(int32_t flag) noexcept {
    state().selection.enabled = static_cast<uint8_t>(flag);
    return state().selection.enabled;
}

int32_t displayMask(int32_t flag) noexcept {
    state().selection.shown = static_cast<uint8_t>(flag);
    return state().selection.shown;
}

void clearMask(int32_t red, int32_t green, int32_t blue) noexcept {
    Buffer<uint16_t>& mask = state().selection.mask;
    if (mask.empty()) return;
    // Summed in 64 bits, so three large arguments cannot overflow.
    const int64_t grey = (static_cast<int64_t>(red) + green + blue) / 3;
    std::fill_n(mask.data(), mask.size(), maskValueFromGrey(grey));
}

void allocateForPicture() {
    SelectionState& sel = state().selection;
    const PictureState& p = state().picture;
    sel.mask.allocateFilledOrThrow(pictureArea(), 0xFF);
    sel.stride = p.width * 2;
    sel.enabled = 1;
}

void releaseForPicture() noexcept {
    state().selection.mask.reset();
}

} // namespace cvx::selection
