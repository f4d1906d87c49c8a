#include "brush/grit_image.h"

namespace cvx::brush {

void gritFromImage(const char*) noexcept {}
bool maskFromImage(const char*, int32_t) noexcept {
    return false;
}

} // namespace cvx::brush
