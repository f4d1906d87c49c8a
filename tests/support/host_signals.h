// For the helper programs' clean start: a host with signal settings of its own, and the
// shell check a stand-in helper runs to see that none of them reached it.
#pragma once

#include <pthread.h>
#include <signal.h>

namespace cvxtest {

// While it lives, the calling thread blocks SIGUSR1 and the process ignores `ignored`.
class HostSignals {
  public:
    explicit HostSignals(int ignored) : ignored_(ignored) {
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ok_ = pthread_sigmask(SIG_BLOCK, &usr1, &mask_) == 0 &&
              sigaction(ignored_, &ignore, &action_) == 0;
    }
    ~HostSignals() {
        sigaction(ignored_, &action_, nullptr);
        pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    }
    HostSignals(const HostSignals&) = delete;
    HostSignals& operator=(const HostSignals&) = delete;
    bool ok() const { return ok_; }

  private:
    int ignored_;
    sigset_t mask_{};
    struct sigaction action_ {};
    bool ok_ = false;
};

// Shell lines that end the script with status 3 unless no signal is blocked and none of the
// standard ones (1-31, the low 31 bits) is ignored. The C library's own real-time signals are
// its business.
inline constexpr const char* kDefaultSignalsCheck =
    "ign=$(sed -n 's/^SigIgn:.*\\(........\\)$/\\1/p' /proc/$$/status)\n"
    "grep -q '^SigBlk:[[:space:]]*0*$' /proc/$$/status &&"
    " [ $((0x$ign & 0x7fffffff)) -eq 0 ] || exit 3\n";

} // namespace cvxtest
