// Offering a picture on the CLIPBOARD beyond the call: the pixels go to a helper process,
// corvex-clipd, that owns the selection and serves it until another client takes it.
//
// The library writes the RGBA32 pixels into a memory file, starts the helper with it (fd 3)
// and the write end of a pipe (fd 4); the helper forks the server and exits at once (the
// library reaps it, so the server is never the host's child). The server owns CLIPBOARD,
// writes one byte to the pipe and serves; the call returns when that byte arrives (at most
// 5 seconds), so a paste right after sees the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cvx::platform {

// Layout of the memory file the helper reads: this header, then width x height x 4 bytes.
struct OfferHeader {
    char magic[8]; // "CVXCLIP1"
    uint32_t width;
    uint32_t height;
};
inline constexpr char kOfferMagic[8] = {'C', 'V', 'X', 'C', 'L', 'I', 'P', '1'};
// Descriptors the helper receives.
inline constexpr int kOfferPixelsFd = 3;
inline constexpr int kOfferReadyFd = 4;

// A picture on its way to the helper: its width x height RGBA32 pixels are appended to the
// memory file in pieces (so no picture-sized buffer of fresh memory is needed), then
// offered.
class OfferBuffer {
  public:
    OfferBuffer(int32_t width, int32_t height) noexcept;
    ~OfferBuffer();
    OfferBuffer(const OfferBuffer&) = delete;
    OfferBuffer& operator=(const OfferBuffer&) = delete;
    // The next packed rows; false (and the buffer unusable) past the picture's size or when
    // the memory file cannot take them.
    bool append(const uint8_t* pixels, std::size_t bytes) noexcept;
    // Once every pixel was appended: starts the helper on `display` (NULL: $DISPLAY); true
    // when it owns CLIPBOARD.
    bool offer(const char* display = nullptr) noexcept;

  private:
    int fd_ = -1;
    std::size_t left_ = 0;
};

// Hands `rgba` (width x height, packed) to a new helper on `display`; true once it owns the
// CLIPBOARD. False, with nothing left running, when the helper cannot be found or started,
// or does not confirm within the time limit.
bool offerClipboardImage(const char* display, const uint8_t* rgba, int32_t width,
                         int32_t height) noexcept;

// Where the helper is: set by tests (empty goes back to the default search: beside the
// shared library, then the installed helper folder relative to it).
void setClipboardHelperPath(const std::string& path);
std::string clipboardHelperPath();

} // namespace cvx::platform
