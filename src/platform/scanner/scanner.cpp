// Scanning through the helper program: starting it, reading its one answer under the stall
// limit, and ending it.
#include "platform/scanner/scanner.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/own_folder.h"
#include "base/unique_fd.h"
#include "platform/scanner/scan_answer.h"

#ifndef CVX_SCAND_RELATIVE
#define CVX_SCAND_RELATIVE "../libexec/corvex"
#endif

extern char** environ;

namespace cvx::platform::scanner {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultStallSeconds = 120;
// How long a helper that answered may take to close its device and end.
constexpr int kCloseGraceMs = 5000;

std::string& helperOverride() {
    static std::string path;
    return path;
}

int stallLimitMs() noexcept {
    const char* env = std::getenv("CORVEX_SCAN_TIMEOUT");
    if (env && *env) {
        errno = 0;
        char* end = nullptr;
        const long seconds = std::strtol(env, &end, 10);
        if (!errno && !*end && seconds >= 1 && seconds <= 86400)
            return static_cast<int>(seconds * 1000);
    }
    return kDefaultStallSeconds * 1000;
}

int msLeft(Clock::time_point deadline) noexcept {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until `fd` is readable or `deadline` passes; false on the deadline or an error.
bool readable(int fd, Clock::time_point deadline) noexcept {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, msLeft(deadline));
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

// True when child `pid` (with its process descriptor `process`, or -1) ended within `ms`; it
// is left to be reaped.
bool endsWithin(pid_t pid, int process, int ms) noexcept {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    if (process >= 0) return readable(process, deadline);
    // Without process descriptors: look every 10 ms, leaving the child to be reaped.
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR) continue;
            return true; // ECHILD: reaped by a host that ignores SIGCHLD or reaps children
        }
        if (info.si_pid == pid) return true;
        if (msLeft(deadline) == 0) return false;
        const timespec step{0, 10'000'000};
        nanosleep(&step, nullptr);
    }
}

// One run of the helper: started with its arguments, its answer read from a pipe, ended
// (politely after a whole answer, at once otherwise) when this goes.
class Helper {
  public:
    explicit Helper(std::vector<std::string> args) noexcept : stallMs_(stallLimitMs()) {
        try {
            std::string path = scanHelperPath();
            if (path.empty() || access(path.c_str(), X_OK) != 0) return;
            int ends[2];
            if (pipe2(ends, O_CLOEXEC) != 0) return;
            UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
            if (!liftAbove(writeEnd, kAnswerFd)) return;
            std::vector<char*> argv = {path.data()};
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            if (posix_spawn_file_actions_init(&actions) != 0) return;
            // Nothing a backend prints reaches the host's output; diagnostics go to stderr.
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), kAnswerFd);
            // The host's other descriptors, also those it left inheritable, stay with the host.
            posix_spawn_file_actions_addclosefrom_np(&actions, kAnswerFd + 1);
            // Signals as a fresh process has them: none blocked, none ignored, whatever the
            // host set (a backend waits for its own reader processes, which an inherited
            // ignored SIGCHLD would undo).
            posix_spawnattr_t attr;
            if (posix_spawnattr_init(&attr) != 0) {
                posix_spawn_file_actions_destroy(&actions);
                return;
            }
            sigset_t none, all;
            sigemptyset(&none);
            sigfillset(&all);
            posix_spawnattr_setsigmask(&attr, &none);
            posix_spawnattr_setsigdefault(&attr, &all);
            posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
            pid_t pid = -1;
            const int spawned =
                posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
            posix_spawnattr_destroy(&attr);
            posix_spawn_file_actions_destroy(&actions);
            if (spawned != 0) return;
            pid_ = pid;
            // Signalled and watched through its descriptor where the system has them, so a
            // helper reaped by the host (which ignores SIGCHLD or reaps every child) is never
            // mistaken for a process that took its number.
            process_.reset(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
            answer_.reset(readEnd.release());
        } catch (...) {
        }
    }
    ~Helper() { end(false); }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    explicit operator bool() const noexcept { return pid_ > 0; }

    // The next `n` bytes of the answer; false at its end, on an error, or when no byte came
    // for the stall limit.
    bool read(void* data, std::size_t n) noexcept {
        auto* p = static_cast<uint8_t*>(data);
        while (n) {
            if (!readable(answer_.get(), Clock::now() + std::chrono::milliseconds(stallMs_)))
                return false;
            const ssize_t got = ::read(answer_.get(), p, n);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            p += got;
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }

    // After a whole answer (a failure is one too): the helper gets a moment to close its
    // device and end. Otherwise it is killed at once.
    void finish() noexcept { end(true); }

  private:
    void end(bool answered) noexcept {
        if (pid_ <= 0) return;
        answer_.reset();
        if (!answered || !endsWithin(pid_, process_.get(), kCloseGraceMs)) killNow();
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        process_.reset();
        pid_ = -1;
    }

    void killNow() noexcept {
        if (process_.get() >= 0) {
            if (syscall(SYS_pidfd_send_signal, process_.get(), SIGKILL, nullptr, 0) == 0) return;
            if (errno == ESRCH) return; // already ended, perhaps reaped by the host
        }
        kill(pid_, SIGKILL);
    }

    int stallMs_;
    pid_t pid_ = -1;
    UniqueFd process_; // the helper's process descriptor, -1 without one
    UniqueFd answer_;
};

// Reads the answer's header; true when it is one of this form.
bool header(Helper& helper, AnswerHeader& h) noexcept {
    return helper.read(&h, sizeof h) && std::memcmp(h.magic, kAnswerMagic, sizeof h.magic) == 0;
}

} // namespace

bool parseOptions(const char* text, std::vector<Option>& out) {
    std::vector<Option> list;
    if (text) {
        const std::string s = text;
        std::size_t at = 0;
        while (at <= s.size()) {
            std::size_t end = s.find(';', at);
            if (end == std::string::npos) end = s.size();
            const std::string item = s.substr(at, end - at);
            at = end + 1;
            if (item.empty()) continue;
            const std::size_t eq = item.find('=');
            if (eq == std::string::npos || eq == 0) return false;
            list.push_back({item.substr(0, eq), item.substr(eq + 1)});
        }
    }
    out = std::move(list);
    return true;
}

bool listDevices(std::vector<std::string>& out) noexcept {
    out.clear();
    try {
        Helper helper({"list"});
        AnswerHeader h{};
        if (!helper || !header(helper, h)) return false;
        if (h.kind == kAnswerFailed) {
            helper.finish();
            return false;
        }
        if (h.kind != kAnswerDevices || h.a > kMaxDevices) return false;
        std::vector<std::string> names;
        for (uint32_t i = 0; i < h.a; ++i) {
            uint32_t length = 0;
            if (!helper.read(&length, sizeof length) || length > kMaxDeviceName) return false;
            std::string name(length, '\0');
            if (!helper.read(name.data(), length)) return false;
            names.push_back(std::move(name));
        }
        helper.finish();
        out = std::move(names);
        return true;
    } catch (...) {
        out.clear();
        return false;
    }
}

bool scan(const std::string& device, const std::vector<Option>& options,
          RGBASink& target) noexcept {
    try {
        std::vector<std::string> args = {"scan", device};
        for (const Option& o : options) {
            args.push_back(o.name);
            args.push_back(o.value);
        }
        Helper helper(std::move(args));
        AnswerHeader h{};
        if (!helper || !header(helper, h)) return false;
        if (h.kind == kAnswerFailed) {
            helper.finish();
            return false;
        }
        if (h.kind != kAnswerPicture) return false;
        if (h.a < 1 || h.b < 1 || h.a > kMaxPictureBytes / 4 / h.b) return false;
        const auto width = static_cast<int32_t>(h.a), height = static_cast<int32_t>(h.b);
        uint8_t* pixels = target.allocate(width, height);
        if (!pixels || !helper.read(pixels, std::size_t{h.a} * h.b * 4)) return false;
        helper.finish();
        return true;
    } catch (...) {
        return false;
    }
}

void setScanHelperPath(const std::string& path) {
    helperOverride() = path;
}

std::string scanHelperPath() {
    if (!helperOverride().empty()) return helperOverride();
    const std::string folder = ownFolder();
    if (folder.empty()) return {};
    const std::string beside = folder + "/corvex-scand";
    if (access(beside.c_str(), X_OK) == 0) return beside;
    return folder + "/" CVX_SCAND_RELATIVE "/corvex-scand";
}

} // namespace cvx::platform::scanner
