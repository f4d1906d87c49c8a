/*
 * Moves a path to a free name, first with the kernel's no-replace rename and, only when that fails
 * with EINVAL, through renameByLink.
 */
#include "system/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvx::system {

const char* dataDirectory() noexcept {
    static char text[kDirInfoSize];
    std::snprintf(text, sizeof text, "%s", "/usr/share");
    return text;
}

bool renameByLink(const char* from, const char* to) noexcept {
    if (!from || !*from || !to || !*to) return false;
    struct stat st;
    if (lstat(from, &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        // link fails with EEXIST when the target exists, so a file is never written over here.
        if (link(from, to) == 0) {
            if (unlink(from) == 0) return true;
            unlink(to); // the source stays where it was
            return false;
        }
        // These errors mean that no hard link can be made, so the check and rename below take
        // over.
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return false;
    }
    struct stat target;
    if (lstat(to, &target) == 0 || errno != ENOENT) return false;
    return std::rename(from, to) == 0;
}

bool renameNoReplace(const char* from, const char* to) noexcept {
    if (!from || !*from || !to || !*to) return false;
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    return errno == EINVAL && renameByLink(from, to);
}

} // namespace cvx::system
