// Runs a Lua 5.1 chunk in a fresh state with the base (and, as in 5.1, coroutine), table,
// string and math libraries only: no io, os, package or debug. The chunk is called in
// protected mode with no arguments and no results, and the state is closed afterwards.
#pragma once

#include <cstddef>
#include <string_view>

namespace cvx::platform::lua {

// No limit on the memory a state may hold.
inline constexpr std::size_t kNoMemoryLimit = static_cast<std::size_t>(-1);

// True when `chunk` loaded and ran. Otherwise the error message goes to `error` (at most
// errorSize - 1 characters, always terminated): Lua's message, "(error object is not a
// string)" when the error value is neither a string nor a number, or "not enough memory"
// when no state could be made or memory ran out (the state holds at most `memoryLimit`
// bytes).
bool runChunk(std::string_view chunk, const char* chunkName, char* error, std::size_t errorSize,
              std::size_t memoryLimit = kNoMemoryLimit) noexcept;

} // namespace cvx::platform::lua
