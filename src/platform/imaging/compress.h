// Buffer compression in the zlib format (2-byte header, deflate data, Adler-32 trailer of
// the uncompressed bytes). No header or length of our own is added.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::platform {

// Compresses `length` bytes into `out` (at most `capacity` bytes). Returns the compressed
// length, or 0 when it does not fit or the input cannot be read; nothing is written past
// `capacity`.
std::size_t deflateBuffer(const uint8_t* data, std::size_t length, uint8_t* out,
                          std::size_t capacity) noexcept;

// Decompresses one complete stream into exactly `outLength` bytes. True only when the
// stream reaches its end, its checksum matches and it holds exactly `outLength` bytes;
// bytes after the stream end are ignored. On false `out` may hold partial data.
bool inflateBuffer(const uint8_t* data, std::size_t length, uint8_t* out,
                   std::size_t outLength) noexcept;

} // namespace cvx::platform
