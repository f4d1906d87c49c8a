#include "system/lua_filter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/last_error.h"
#include "platform/lua/lua_runner.h"

namespace cvx::system {

bool runLuaFilterChunk(const char* chunk) noexcept {
    // The chunk sits in a 256-byte zeroed buffer and is loaded with its own length: the
    // zero bytes after it are not part of the script.
    char buffer[256] = {};
    std::snprintf(buffer, sizeof buffer, "%s", chunk ? chunk : "");
    char message[kLastErrorSize];
    if (platform::lua::runChunk({buffer, std::strlen(buffer)}, kLuaFilterChunkName, message,
                                sizeof message))
        return true;
    // Prefix and message, cut to the last-error text's 511 characters.
    char text[kLastErrorSize];
    const std::size_t prefix = std::strlen(kLuaErrorPrefix);
    const std::size_t room = sizeof text - 1 - prefix;
    const std::size_t n = std::min(std::strlen(message), room);
    std::memcpy(text, kLuaErrorPrefix, prefix);
    std::memcpy(text + prefix, message, n);
    text[prefix + n] = '\0';
    setLastError(text);
    return false;
}

void runLuaFilter() noexcept {
    runLuaFilterChunk(kLuaFilterChunk);
}

} // namespace cvx::system
