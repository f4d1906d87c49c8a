// The script filter: runs the fixed chunk "a = 1+1" in a fresh Lua state. A failure is
// stored as the last-error text "Lua Script Error: " and the message; a successful run
// leaves no trace.
#pragma once

namespace cvx::system {

inline constexpr const char* kLuaFilterChunk = "a = 1+1";
inline constexpr const char* kLuaFilterChunkName = "line";
inline constexpr const char* kLuaErrorPrefix = "Lua Script Error: ";

void runLuaFilter() noexcept;

// Runs `chunk` as the filter runs its own; false after storing the error text.
bool runLuaFilterChunk(const char* chunk) noexcept;

} // namespace cvx::system
