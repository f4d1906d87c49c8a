// The colours hosts draw their windows in, from the user's X resources: red in bits 0-7,
// green in 8-15, blue in 16-23, bits 24-31 zero.
#pragma once

#include <cstdint>

namespace cvx::system {

inline constexpr uint32_t kDefaultBackground = 0x00F0F0F0; // (240, 240, 240)
inline constexpr uint32_t kDefaultText = 0x00000000;

// corvex.background (class Corvex.Background): the face of buttons and dialogs.
uint32_t windowBackgroundColour() noexcept;
// corvex.foreground (class Corvex.Foreground): the text on that face.
uint32_t windowTextColour() noexcept;

} // namespace cvx::system
