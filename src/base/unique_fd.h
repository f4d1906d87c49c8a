// An owned file descriptor, closed when the owner goes, the move that keeps it clear of the
// numbers a helper program receives, and a whole write.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace cvx {

class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) noexcept : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const noexcept { return fd_; }
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }
    int release() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// Moves `fd` above `highest` (close-on-exec), so a dup2 onto a number up to `highest` in a
// child always makes a fresh, inheritable copy. False when no descriptor is left.
inline bool liftAbove(UniqueFd& fd, int highest) noexcept {
    if (fd.get() > highest) return true;
    const int moved = fcntl(fd.get(), F_DUPFD_CLOEXEC, highest + 1);
    if (moved < 0) return false;
    fd.reset(moved);
    return true;
}

// Writes all `n` bytes to `fd`, resuming after interruptions and short writes; false when the
// descriptor refuses the rest.
inline bool writeAll(int fd, const void* data, std::size_t n) noexcept {
    const auto* p = static_cast<const uint8_t*>(data);
    while (n) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

} // namespace cvx
