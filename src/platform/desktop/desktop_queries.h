// Questions about the desktop answered by the X server, each over its own connection.
#pragma once

#include <cstdint>

namespace cvx::platform {

// The default screen's size in pixels; false (and 0 x 0) without a display.
bool screenSize(int32_t& width, int32_t& height) noexcept;

// The root-window position of the point (0, 0) of `window`; false for window 0, a window
// the server does not know, or no display (x and y unchanged).
bool windowOrigin(uint32_t window, int32_t& x, int32_t& y) noexcept;

// The colour value of the X resource `name` / `className` in the user's resource database,
// packed as red in bits 0-7, green in 8-15, blue in 16-23; false when there is no display,
// no such resource or no valid colour in it.
bool resourceColour(const char* name, const char* className, uint32_t& rgb) noexcept;

// Parses a colour value like the X library does: "#RGB" to "#RRRRGGGGBBBB" (the
// digits are the high bits of each channel), "rgb:r/g/b" with 1 to 4 hex digits per
// channel (scaled to the full range). Channels come out as 16-bit values. Colour names are
// not handled here (the server resolves them).
bool parseNumericColour(const char* text, uint16_t& red, uint16_t& green, uint16_t& blue) noexcept;

} // namespace cvx::platform
