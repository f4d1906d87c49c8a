// The transfer image and its getters.
#include "io/transfer_image.h"

#include <cstring>

#include "api/error_texts.h"
#include "api/last_error.h"
#include "engine/state.h"
#include "platform/imaging/codecs.h"

namespace cvx::io {

namespace {
TransferImage& transfer() noexcept { return state().transfer; }
} // namespace

bool createNewRGBA(int32_t width, int32_t height) noexcept {
    TransferImage& t = transfer();
    t.pixels.reset();
    t.width = width;
    t.height = height;
    if (!platform::imageSizeAllowed(width, height, {}) ||
        !t.pixels.allocateUninitialised(static_cast<std::size_t>(width) * height * 4)) {
        setLastError(err::CreateNewRGBA);
        return false;
    }
    return true;
}

void deleteNewRGBA() noexcept { transfer().pixels.reset(); }

uint8_t* newRGBAPixels() noexcept { return transfer().pixels.data(); }

int32_t newRGBAWidth() noexcept { return transfer().width; }
int32_t newRGBAHeight() noexcept { return transfer().height; }

void getNewRGBA32(uint8_t* dst) noexcept {
    const TransferImage& t = transfer();
    if (!dst || t.pixels.empty()) return;
    std::memcpy(dst, t.pixels.data(), t.pixels.bytes());
}

void getNewRGBA24(uint8_t* dst) noexcept {
    const TransferImage& t = transfer();
    if (!dst || t.pixels.empty()) return;
    const std::size_t n = t.pixels.bytes() / 4;
    const uint8_t* s = t.pixels.data();
    for (std::size_t i = 0; i < n; ++i) {
        dst[3 * i] = s[4 * i];
        dst[3 * i + 1] = s[4 * i + 1];
        dst[3 * i + 2] = s[4 * i + 2];
    }
}

} // namespace cvx::io
