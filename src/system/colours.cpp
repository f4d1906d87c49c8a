/*
 * Looks up the two window colours in the X resources and returns a built-in default whenever the
 * query reports failure, so the value left in rgb counts only on success.
 */
#include "system/colours.h"

#include "platform/desktop/desktop_queries.h"

namespace cvx::system {

uint32_t windowBackgroundColour() noexcept {
    uint32_t rgb = 0;
    return platform::resourceColour("corvex.background", "Corvex.Background", rgb)
               ? rgb
               : kDefaultBackground;
}

uint32_t windowTextColour() noexcept {
    uint32_t rgb = 0;
    return platform::resourceColour("corvex.foreground", "Corvex.Foreground", rgb) ? rgb
                                                                                   : kDefaultText;
}

} // namespace cvx::system
