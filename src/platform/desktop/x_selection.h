// The CLIPBOARD selection: reading an image another client offers, and serving one
// (the server half runs in the corvex-clipd helper, see clip_offer.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/x_connection.h"

namespace cvx::platform {

// Asks the CLIPBOARD owner for its TARGETS and fetches the best image among them:
// image/png, then image/bmp (image/x-bmp, image/x-ms-bmp), then any other image/* type.
// Transfers in pieces (INCR) are read to the end. False when there is no owner, no image
// target, the owner sends nothing for `idleMs` milliseconds, the data pass `maxBytes`, or
// the connection fails; `out` then holds nothing.
bool readClipboardImage(const XConnection& x, int idleMs, std::size_t maxBytes,
                        std::vector<uint8_t>& out) noexcept;

// The encoded forms a served picture offers, in the order TARGETS lists them.
enum class ImageFormat { PNG, BMP };

// Produces the bytes of one format of the served picture (called at the first request for
// it); false when it cannot.
using ImageEncoder = bool (*)(void* context, ImageFormat format, std::vector<uint8_t>& out);

// Takes ownership of CLIPBOARD on `x` and serves TARGETS, TIMESTAMP, image/png and
// image/bmp (in pieces above 256 KiB) until another client takes the selection, the
// connection is lost or the process is ended. `owned` is called once ownership is
// confirmed. Returns false at once when ownership could not be had.
bool serveClipboardImage(const XConnection& x, ImageEncoder encode, void* context,
                         void (*owned)(void*), void* ownedContext) noexcept;

} // namespace cvx::platform
