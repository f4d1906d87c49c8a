// The display calls of x_transfer.h, each on a connection of its own.
#include "platform/desktop/x_transfer.h"

#include <cstdlib>

#include "platform/desktop/clip_offer.h"
#include "platform/desktop/x_connection.h"
#include "platform/desktop/x_image.h"
#include "platform/desktop/x_selection.h"

namespace cvx::platform {

bool displayReachable() noexcept {
    // The temporary connection closes at the end of this statement, after its state has been read.
    return static_cast<bool>(XConnection());
}

bool captureScreen(RGBASink& target) noexcept {
    const XConnection x;
    // The connection is tested first, and its destructor closes it once the result is known.
    return x && captureRoot(x, target);
}

bool readClipboard(int idleMs, std::size_t maxBytes, std::vector<uint8_t>& out) noexcept {
    const XConnection x;
    return x && readClipboardImage(x, idleMs, maxBytes, out);
}

bool offerClipboard(const uint8_t* rgba, int32_t width, int32_t height) noexcept {
    // Opens no connection here: the display name is passed on, and may be null when the variable
    // is unset.
    return offerClipboardImage(std::getenv("DISPLAY"), rgba, width, height);
}

} // namespace cvx::platform
