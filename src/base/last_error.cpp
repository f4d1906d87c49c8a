#include "base/last_error.h"

#include <cstring>

namespace cvx {
namespace {
char g_text[kLastErrorSize] = {};
} // namespace

const char* setLastError(const char* text) noexcept {
    if (!text) text = "";
    const std::size_t n = strnlen(text, kLastErrorSize - 1);
    std::memmove(g_text, text, n); // the source may overlap the stored text
    g_text[n] = '\0';              // n <= 511; byte 511 is only ever 0
    return g_text;
}

const char* lastError() noexcept {
    return g_text;
}

} // namespace cvx
