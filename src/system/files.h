// The shared data directory and renaming without replacing.
#pragma once

namespace cvx::system {

inline constexpr int kDirInfoSize = 260;

// "/usr/share", the system-wide data directory, in a 260-character engine buffer whose
// address is the same at every call.
const char* dataDirectory() noexcept;

// Renames `from` to `to` unless `to` exists (then both stay as they are). False for a null
// or empty path, a missing source, an existing target or a move across file systems;
// nothing is moved then.
bool renameNoReplace(const char* from, const char* to) noexcept;

// The way renaming goes where a file system refuses the no-replace flag: a hard link and
// an unlink for files, an existence check and a plain rename for directories (and for
// files on file systems without hard links).
bool renameByLink(const char* from, const char* to) noexcept;

} // namespace cvx::system
