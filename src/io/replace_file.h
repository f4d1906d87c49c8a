// Writing a whole file safely. Published header of io/.
#pragma once

#include <cstdint>
#include <span>

namespace cvx::io {

// Writes `data` to a new file beside `path` and renames it over `path`, so the destination
// is either the complete new file or exactly what it was before. An existing file's
// permissions are kept. False (nothing changed) on any failure.
bool replaceFile(const char* path, std::span<const uint8_t> data) noexcept;

} // namespace cvx::io
