// Pictures between the engine and the X display named by $DISPLAY, without X types: each
// call opens its own connection and closes it before returning. With $DISPLAY unset, empty
// or unreachable every call fails at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/rgba_sink.h"

namespace cvx::platform {

// True when $DISPLAY names a server that accepts a connection.
bool displayReachable() noexcept;

// The whole default screen (see captureRoot in x_image.h).
bool captureScreen(RGBASink& target) noexcept;

// The CLIPBOARD's best image as encoded bytes (see readClipboardImage in x_selection.h).
bool readClipboard(int idleMs, std::size_t maxBytes, std::vector<uint8_t>& out) noexcept;

// Offers width x height RGBA32 pixels on the CLIPBOARD through the helper (clip_offer.h).
bool offerClipboard(const uint8_t* rgba, int32_t width, int32_t height) noexcept;

} // namespace cvx::platform
