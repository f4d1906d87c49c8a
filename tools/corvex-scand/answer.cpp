// Writing the helper's answer on its descriptor.
#include "answer.h"

#include <cstring>
#include <unistd.h>

#include "base/unique_fd.h"
#include "platform/scanner/scan_answer.h"

namespace cvx::scand {

using namespace platform::scanner;

// The limit check is done in 64 bits: two int32_t values of at most 2^31 - 1 times 4 stay below
// 2^64, so the product cannot wrap. Sizes below 1 are refused before the casts.
uint8_t* Answer::allocate(int32_t width, int32_t height) noexcept {
    if (sent_ || width < 1 || height < 1 ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 > kMaxPictureBytes)
        return nullptr;
    // A failed allocation becomes nullptr here, since an exception leaving a noexcept method would
    // end the process.
    try {
        pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    } catch (...) {
        return nullptr;
    }
    width_ = width;
    height_ = height;
    return pixels_.data();
}

void Answer::picture() noexcept {
    // Without an earlier successful allocate() there is nothing to send, so the answer is a
    // failure.
    if (pixels_.empty()) return fail();
    send(kAnswerPicture, static_cast<uint32_t>(width_), static_cast<uint32_t>(height_), pixels_);
}

void Answer::devices(const std::vector<std::string>& names) noexcept {
    try {
        if (names.size() > kMaxDevices) return fail();
        std::vector<uint8_t> body;
        for (const std::string& n : names) {
            if (n.size() > kMaxDeviceName) return fail();
            const auto length = static_cast<uint32_t>(n.size());
            // Each name is its 4-byte length in host order, then its bytes without a terminator:
            // "abc" adds 7 bytes.
            body.insert(body.end(), reinterpret_cast<const uint8_t*>(&length),
                        reinterpret_cast<const uint8_t*>(&length) + sizeof length);
            body.insert(body.end(), n.begin(), n.end());
        }
        send(kAnswerDevices, static_cast<uint32_t>(names.size()), 0, body);
    } catch (...) {
        fail();
    }
}

void Answer::fail() noexcept {
    send(kAnswerFailed, 0, 0, {});
}

bool Answer::send(uint32_t kind, uint32_t a, uint32_t b,
                  const std::vector<uint8_t>& body) noexcept {
    if (sent_) return false;
    // Set before writing, so a write that fails still uses up the one answer and nothing is sent
    // after a partial one.
    sent_ = true;
    AnswerHeader header{};
    std::memcpy(header.magic, kAnswerMagic, sizeof kAnswerMagic);
    header.kind = kind;
    header.a = a;
    header.b = b;
    const bool ok = writeAll(kAnswerFd, &header, sizeof header) &&
                    writeAll(kAnswerFd, body.data(), body.size());
    close(kAnswerFd);
    return ok;
}

} // namespace cvx::scand
