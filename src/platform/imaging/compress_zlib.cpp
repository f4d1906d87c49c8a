// Buffer compression through zlib: one compress call for the whole buffer; inflation fed in
// pieces zlib's 32-bit counters can take, with one spare output byte that catches a stream
// longer than expected.
#include <zlib.h>

#include <algorithm>
#include <limits>

#include "platform/imaging/compress.h"

namespace cvx::platform {
namespace {
// zlib counts in uInt per call; larger buffers are fed in pieces.
constexpr std::size_t kChunk = std::numeric_limits<uInt>::max();
} // namespace

std::size_t deflateBuffer(const uint8_t* data, std::size_t length, uint8_t* out,
                          std::size_t capacity) noexcept {
    if (!data || !out || capacity == 0) return 0;
    uLongf written = static_cast<uLongf>(capacity);
    if (compress2(out, &written, data, static_cast<uLong>(length), Z_DEFAULT_COMPRESSION) != Z_OK)
        return 0;
    return static_cast<std::size_t>(written);
}

bool inflateBuffer(const uint8_t* data, std::size_t length, uint8_t* out,
                   std::size_t outLength) noexcept {
    if (!data || length == 0 || (!out && outLength > 0)) return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    std::size_t inLeft = length, outLeft = outLength;
    z.next_in = const_cast<Bytef*>(data);
    z.next_out = out;
    uint8_t spare = 0; // one byte past the end: a stream that fills it is too long
    bool usingSpare = false;
    int rc = Z_OK;
    for (;;) {
        if (z.avail_in == 0 && inLeft > 0) {
            z.avail_in = static_cast<uInt>(std::min(inLeft, kChunk));
            inLeft -= z.avail_in;
        }
        if (z.avail_out == 0) {
            if (outLeft > 0) {
                z.avail_out = static_cast<uInt>(std::min(outLeft, kChunk));
                outLeft -= z.avail_out;
            } else if (!usingSpare) {
                usingSpare = true;
                z.next_out = &spare;
                z.avail_out = 1;
            } else {
                break; // more data than the layer holds
            }
        }
        const uInt inBefore = z.avail_in, outBefore = z.avail_out;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
        const bool progress = z.avail_in != inBefore || z.avail_out != outBefore;
        if (!progress && z.avail_in == 0 && inLeft == 0) break; // truncated
        if (!progress && z.avail_out != 0) break;
    }
    const bool ok = rc == Z_STREAM_END && !(usingSpare && z.avail_out == 0) &&
                    static_cast<std::size_t>(z.total_out) == outLength;
    inflateEnd(&z);
    return ok;
}

} // namespace cvx::platform
