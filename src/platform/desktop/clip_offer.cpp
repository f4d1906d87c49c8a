// Starting the clipboard helper.
#include "platform/desktop/clip_offer.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/own_folder.h"
#include "base/unique_fd.h"

#ifndef CVX_CLIPD_RELATIVE
// Relative to the library's own folder, and the build may define another: from /usr/lib the
// default gives /usr/lib/../libexec/corvex/corvex-clipd.
#define CVX_CLIPD_RELATIVE "../libexec/corvex"
#endif

extern char** environ;

namespace cvx::platform {

namespace {

std::string& helperOverride() {
    static std::string path;
    return path;
}

} // namespace

void setClipboardHelperPath(const std::string& path) {
    helperOverride() = path;
}

// The last candidate is returned without a test that it exists; `offer` checks that it can be
// executed before starting it.
std::string clipboardHelperPath() {
    if (!helperOverride().empty()) return helperOverride();
    const std::string folder = ownFolder();
    if (folder.empty()) return {};
    const std::string beside = folder + "/corvex-clipd";
    if (access(beside.c_str(), X_OK) == 0) return beside;
    return folder + "/" CVX_CLIPD_RELATIVE "/corvex-clipd";
}

// A size below 1 leaves `fd_` at -1, which makes `append` and `offer` fail. `left_` counts the
// pixel bytes still owed, without the header: 24 for a 2 x 3 picture.
OfferBuffer::OfferBuffer(int32_t width, int32_t height) noexcept {
    if (width < 1 || height < 1) return;
    left_ = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    fd_ = memfd_create("corvex-clipboard", MFD_CLOEXEC);
    OfferHeader header{};
    std::memcpy(header.magic, kOfferMagic, sizeof kOfferMagic);
    header.width = static_cast<uint32_t>(width);
    header.height = static_cast<uint32_t>(height);
    if (fd_ >= 0 && !writeAll(fd_, &header, sizeof header)) {
        close(fd_);
        fd_ = -1;
    }
}

OfferBuffer::~OfferBuffer() {
    if (fd_ >= 0) close(fd_);
}

bool OfferBuffer::append(const uint8_t* pixels, std::size_t bytes) noexcept {
    // Testing `bytes` against `left_` first keeps the later subtraction from wrapping. A failed
    // write may have left part of the data in the file, so the file is closed and can't be
    // offered.
    if (fd_ < 0 || bytes > left_ || !writeAll(fd_, pixels, bytes)) {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        return false;
    }
    left_ -= bytes;
    return true;
}

bool OfferBuffer::offer(const char* display) noexcept {
    if (!display) display = std::getenv("DISPLAY");
    if (!display || !*display || fd_ < 0 || left_ != 0) return false;
    // Ownership moves to this local, so every return below closes the file, and a second `offer`
    // fails because `fd_` is already -1.
    UniqueFd pixels(fd_);
    fd_ = -1;
    try {
        const std::string helper = clipboardHelperPath();
        if (helper.empty() || access(helper.c_str(), X_OK) != 0) return false;

        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return false;
        UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
        // Both descriptors must lie above 4 before the child's dup2 calls: a write end numbered 3
        // would be replaced by the pixels in the first one.
        if (!liftAbove(pixels, kOfferReadyFd) || !liftAbove(writeEnd, kOfferReadyFd)) return false;

        posix_spawn_file_actions_t actions;
        if (posix_spawn_file_actions_init(&actions) != 0) return false;
        // The copies made by dup2 don't carry the close-on-exec flag, so 3 and 4 stay open in the
        // helper while the originals close.
        posix_spawn_file_actions_adddup2(&actions, pixels.get(), kOfferPixelsFd);
        posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), kOfferReadyFd);
        std::string displayArg = display;
        char* argv[] = {const_cast<char*>(helper.c_str()), displayArg.data(), nullptr};
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its write end before waiting, or the read below would never see end
        // of file when the server gives up.
        writeEnd.reset();
        pixels.reset();
        if (spawned != 0) return false;
        // The helper forks the server and exits: reap it at once.
        int status = 0;
        // A signal only restarts the wait. On another failure, such as a host that ignores
        // SIGCHLD, `status` stays 0 and the pipe alone decides.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;

        // One byte once the server owns the selection; end of file if it gave up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            // Recomputed on each pass, so interrupted calls don't extend the five seconds; less
            // than one millisecond left rounds to 0 and counts as expired.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) return false;
            pollfd p{readEnd.get(), POLLIN, 0};
            const int r = poll(&p, 1, static_cast<int>(left));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            char byte = 0;
            const ssize_t n = read(readEnd.get(), &byte, 1);
            if (n < 0 && errno == EINTR) continue;
            // A closed pipe also wakes `poll`; `read` then returns 0, which means no server took
            // the selection.
            return n == 1;
        }
    } catch (...) {
        return false;
    }
}

bool offerClipboardImage(const char* display, const uint8_t* rgba, int32_t width,
                         int32_t height) noexcept {
    // Unlike `offer`, a null display is refused here and doesn't fall back to $DISPLAY.
    if (!display || !*display || !rgba) return false;
    OfferBuffer buffer(width, height);
    return buffer.append(rgba,
                         static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) &&
           buffer.offer(display);
}

} // namespace cvx::platform
