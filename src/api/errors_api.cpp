// Exports: last error and display changes.
#include "base/last_error.h"
#include "corvex/corvex.h"
#include "engine/display.h"

extern "C" {

const char* CVX_SetLastError(const char* text) noexcept {
    return cvx::setLastError(text);
}
const char* CVX_GetLastError(void) noexcept {
    return cvx::lastError();
}
int32_t CVX_IsDisplayChanged(void) noexcept {
    return cvx::takeDisplayChanged() ? 1 : 0;
}

} // extern "C"
