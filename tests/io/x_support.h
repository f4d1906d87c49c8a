// Helpers for the tests that need an X display: a private Xvfb named by DISPLAY for the
// test's length, the clipboard helper of this build, xclip as the independent client, and
// the check that no helper of the display outlives the test.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "io/clipboard.h"
#include "platform/desktop/clip_offer.h"
#include "platform/desktop/x_connection.h"
#include "xvfb.h"

namespace xtest {

using Bytes = std::vector<uint8_t>;

// A file under /proc read with plain system calls (a process may end while it is read: the
// text is then cut short or empty, never an exception).
inline std::string readProc(const std::string& path) {
    std::string out;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return out;
}

// Processes whose command line is "corvex-clipd DISPLAY".
inline int helpersOf(const std::string& display) {
    int n = 0;
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
            const std::string cmd = readProc(std::string("/proc/") + e->d_name + "/cmdline");
            const std::size_t zero = cmd.find('\0');
            if (zero == std::string::npos) continue;
            const std::string prog = cmd.substr(0, zero);
            if (prog.size() >= 12 && prog.compare(prog.size() - 12, 12, "corvex-clipd") == 0 &&
                cmd.substr(zero + 1) == display + std::string(1, '\0'))
                ++n;
        }
        closedir(d);
    }
    return n;
}

// Waits up to `ms` for `done`.
template <class F> bool within(int ms, F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// True when no process but the test's X servers is a child of the test process.
inline bool noChildren() {
    bool none = true;
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
            const std::string stat = readProc(std::string("/proc/") + e->d_name + "/stat");
            const std::size_t close = stat.rfind(')');
            if (close == std::string::npos) continue;
            const std::string comm = stat.substr(stat.find('(') + 1, close - stat.find('(') - 1);
            char state = 0;
            long ppid = 0;
            if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &ppid) != 2) continue;
            if (ppid == getpid() && comm != "Xvfb") none = false;
        }
        closedir(d);
    }
    return none;
}

// Runs a shell command; its standard output, and its exit status in `status`.
inline Bytes run(const std::string& cmd, int* status = nullptr) {
    Bytes out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[65536];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.insert(out.end(), buf, buf + n);
    const int s = pclose(p);
    if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

inline std::string text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// A display for one test: Xvfb of the given screen, DISPLAY set, the helper of this build,
// a short paste wait. At the end DISPLAY is unset and every helper of the display is gone
// within 2 s.
class Display {
  public:
    explicit Display(int w = 320, int h = 200, int depth = 24)
        : server_(std::make_unique<cvxtest::Xvfb>(w, h, depth)) {
        name_ = server_->display();
        setenv("DISPLAY", name_.c_str(), 1);
        cvx::platform::setClipboardHelperPath(CLIPD_PATH);
        cvx::io::setClipboardWaitMs(3000);
    }
    ~Display() {
        unsetenv("DISPLAY");
        server_.reset();
        // The server's end makes every helper of it exit.
        EXPECT_TRUE(within(2000, [&] { return name_.empty() || helpersOf(name_) == 0; }))
            << "a corvex-clipd of " << name_ << " outlived its display";
    }
    const std::string& name() const { return name_; }
    bool ok() const { return !name_.empty(); }
    // Shell prefix that names the display.
    std::string env() const { return "DISPLAY=" + name_ + " "; }

  private:
    std::unique_ptr<cvxtest::Xvfb> server_;
    std::string name_;
};

} // namespace xtest
