// AVI files from RGB frames: one video stream at a fixed frame period, coded by a named
// encoder of the linked codec library, every frame a key frame at the next position.
//
// A file is opened (created or truncated) by openAviFile, gets its stream and encoder from
// the first frame's size (begin), takes frames (writeFrame) and is completed by finish, which
// writes the index and the final headers. Nothing here throws or prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace cvx::platform::video {

// The encoder every recording starts with: uncompressed 24-bit bitmap rows.
inline constexpr const char* kRawEncoder = "rawvideo";

// The codec library's own spelling of `name` (a string that lives as long as the process)
// when it names a video encoder whose streams an AVI file can hold, else null. The encoder is
// not opened, so a size it refuses shows only at begin.
const char* aviEncoderName(const char* name) noexcept;

// Byte order of a frame's pixels.
enum class FrameOrder : uint8_t { RGB, BGR };

// One frame: 3-byte pixels, `pixels` the top row, each next row `stride` bytes on (negative
// for rows stored bottom-up, as in a bitmap file).
struct Frame {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    std::ptrdiff_t stride = 0;
    FrameOrder order = FrameOrder::RGB;
};

class AviWriter {
  public:
    virtual ~AviWriter() = default;
    // Sets up the stream and opens `encoder` for frames of width x height; once per file.
    // "rawvideo" stores bottom-up BGR rows padded to 4 bytes, as in a bitmap file; other
    // encoders get the pixel format nearest RGB they accept (lossless ones stay exact), one
    // key frame per frame, lossy ones at quantiser 2. False when the encoder cannot open at
    // this size or the headers cannot be written; the writer takes no frames then.
    virtual bool begin(const char* encoder, int32_t width, int32_t height) noexcept = 0;
    // Codes `frame` (of begin's size) as the next frame; false when it was not written.
    virtual bool writeFrame(const Frame& frame) noexcept = 0;
    // Drains the encoder, writes the index and final headers and closes the file; false
    // when any of it failed. A writer that never began leaves an empty file. Once only; a
    // writer destroyed without it closes the file as it stands.
    virtual bool finish() noexcept = 0;
};

// Creates or truncates the file at `path` (taken as a plain file name, never a URL) for
// frames every `periodMs` milliseconds (frame rate 1000 / periodMs). Null when periodMs < 1
// (no file is touched then) or the file cannot be opened.
std::unique_ptr<AviWriter> openAviFile(const char* path, int32_t periodMs) noexcept;

} // namespace cvx::platform::video
