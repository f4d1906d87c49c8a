// Video recording: one AVI file at a time, built from bitmap files, one per frame, at a fixed
// frame period. The encoder is a setting (uncompressed bitmap rows unless changed), read at
// each recording's first frame. Published header of io/; io/ owns the current recording.
#pragma once

#include <cstdint>

namespace cvx::io {

// Opens a new recording at `path` with `periodMs` milliseconds per frame and makes it
// current; a recording that was current is then completed exactly as closeAVI does. Null
// (with no file touched and the current recording kept) for a period below 1, a null or
// empty path, or a file that cannot be created.
void* createAVI(const char* path, int32_t periodMs) noexcept;
// Adds the BMP file `path` as the next frame: 1 when written, else 0. A missing or malformed
// file, another format, or a frame of another size than the first is skipped (the next frame
// takes the position). An encoder that cannot open at the first frame's size, or a failing
// write, fails the recording: every later frame is 0 until closeAVI.
int32_t writeAVI(const char* path) noexcept;
// Completes and closes the current recording (index and final headers); always 0.
int32_t closeAVI() noexcept;

// Sets the encoder by name: 1 when the codec library has a video encoder of that name that
// an AVI file can hold, else 0 with the setting kept.
int32_t setAVICodec(const char* name) noexcept;
// The current encoder name; the string lives as long as the process.
const char* aviCodec() noexcept;

} // namespace cvx::io
