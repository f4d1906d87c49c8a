// Start attributes for a helper program: every signal unblocked and at its default, as in a
// fresh process, whatever the host blocked or ignored (ignored signals and the signal mask
// survive exec, and a helper relies on SIGCHLD and SIGTERM as they come).
#pragma once

#include <signal.h>
#include <spawn.h>

namespace cvx {

class CleanSignals {
  public:
    CleanSignals() noexcept {
        if (posix_spawnattr_init(&attr_) != 0) return;
        ok_ = true;
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr_, &none);
        posix_spawnattr_setsigdefault(&attr_, &all);
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~CleanSignals() {
        if (ok_) posix_spawnattr_destroy(&attr_);
    }
    CleanSignals(const CleanSignals&) = delete;
    CleanSignals& operator=(const CleanSignals&) = delete;
    explicit operator bool() const noexcept { return ok_; }
    const posix_spawnattr_t* get() const noexcept { return &attr_; }

  private:
    posix_spawnattr_t attr_;
    bool ok_ = false;
};

} // namespace cvx
