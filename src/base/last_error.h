// The last-error text: 512 characters, byte 511 always 0. Every folder may store a text
// through setLastError (internal guards and "no memory" reports do); only api/ exports it.
#pragma once

namespace cvx {

inline constexpr int kLastErrorSize = 512;

// Copies at most 511 characters of `text` (NULL is "") and returns the stored text.
// `text` may point into the stored text itself.
const char* setLastError(const char* text) noexcept;
const char* lastError() noexcept;

} // namespace cvx
