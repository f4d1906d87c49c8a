// The transfer image and its getters.
#include "io/transfer_image.h"

#include <algorithm>
#include <cstring>

#include "base/error_texts.h"
#include "base/last_error.h"
#include "engine/picture.h"
#include "engine/state.h"
#include "engine/transfer.h"
#include "io/resample_fit.h"
#include "platform/imaging/codecs.h"

namespace cvx::io {

namespace {
TransferImage& transfer() noexcept {
    return state().transfer;
}

// The transfer image's pixels as an image view.
platform::ConstImageView transferView(const TransferImage& t) noexcept {
    return {t.pixels.data(), t.width, t.height, 4, static_cast<std::ptrdiff_t>(t.width) * 4};
}

// Copies w x h RGBA32 pixels into `dst` as packed RGB24, alpha dropped.
void dropAlpha(const platform::ConstImageView& rgba, uint8_t* dst) noexcept {
    platform::splitRGBAToRGBPlusA(
        rgba, {dst, rgba.width, rgba.height, 3, static_cast<std::ptrdiff_t>(rgba.width) * 3},
        nullptr);
}
} // namespace

bool createNewRGBA(int32_t width, int32_t height) noexcept {
    TransferImage& t = transfer();
    // Freeing first means the old and new pixels are never held together, at the price of losing
    // the old image if the allocation fails.
    t.pixels.reset();
    t.width = width;
    t.height = height;
    // The size is checked before the product is formed, and the cast keeps that product out of
    // int32_t: 30000 x 30000 x 4 is 3,600,000,000.
    if (!platform::imageSizeAllowed(width, height, {}) ||
        !t.pixels.allocateUninitialised(static_cast<std::size_t>(width) * height * 4)) {
        setLastError(err::CreateNewRGBA);
        return false;
    }
    return true;
}

// The size is noted even on failure, because commitNewRGBA records it in the transfer image. Once
// set, the failure flag stays set, so a stage serves one read.
uint8_t* NewRGBAStage::allocate(int32_t width, int32_t height) noexcept {
    width_ = width;
    height_ = height;
    if (!platform::imageSizeAllowed(width, height, {}) ||
        !pixels_.allocateUninitialised(static_cast<std::size_t>(width) * height * 4)) {
        failed_ = true;
        return nullptr;
    }
    return pixels_.data();
}

bool commitNewRGBA(NewRGBAStage& stage, bool decoded) noexcept {
    TransferImage& t = transfer();
    // A failed allocation is tested before decoded, since the reader reports false in that case
    // too and the old image would wrongly be kept.
    if (stage.failed_) {
        t.pixels.reset();
        t.width = stage.width_;
        t.height = stage.height_;
        setLastError(err::CreateNewRGBA);
        return false;
    }
    // A reader may also claim success without ever asking for memory; the empty stage then must
    // not replace the image.
    if (!decoded || stage.pixels_.empty()) return false;
    t.pixels = std::move(stage.pixels_);
    t.width = stage.width_;
    t.height = stage.height_;
    return true;
}

void deleteNewRGBA() noexcept {
    transfer().pixels.reset();
}

uint8_t* newRGBAPixels() noexcept {
    return transfer().pixels.data();
}

// A size here does not prove that there is an image: it outlives deleteNewRGBA and failed
// allocations, so test newRGBAPixels for that.
int32_t newRGBAWidth() noexcept {
    return transfer().width;
}
int32_t newRGBAHeight() noexcept {
    return transfer().height;
}

void getNewRGBA32(uint8_t* dst) noexcept {
    const TransferImage& t = transfer();
    if (!dst || t.pixels.empty()) return;
    std::memcpy(dst, t.pixels.data(), t.pixels.bytes());
}

void getNewRGBA24(uint8_t* dst) noexcept {
    const TransferImage& t = transfer();
    if (!dst || t.pixels.empty()) return;
    dropAlpha(transferView(t), dst);
}

int32_t setInNewRGBA() noexcept {
    const TransferImage& t = transfer();
    const LayerRecord* layer = pictureExists() ? currentLayer() : nullptr;
    if (t.pixels.empty() || !layer) return 0;
    // An 800 x 600 image on a 640 x 700 layer loads 640 x 600 pixels. The stride passed below
    // stays 800 x 4 = 3200 bytes, so each row skips the clipped part.
    const int32_t w = std::min(t.width, layer->width), h = std::min(t.height, layer->height);
    return loadRGBA32Layer(t.pixels.data(), t.width * 4, state().picture.currentNumber, w, h, 1);
}

void getResizedNewRGBA24(uint8_t* dst, int32_t w, int32_t h) {
    const TransferImage& t = transfer();
    if (!dst || w < 1 || h < 1 || t.pixels.empty() || !platform::imageSizeAllowed(w, h, {})) return;
    // Resampling works on all four channels in a separate image, and alpha is dropped last. The
    // caller's buffer is therefore still untouched when this throws or the resampler fails.
    platform::OwnedImage copy = platform::OwnedImage::allocate(w, h, 4);
    if (copy.empty()) throw std::bad_alloc();
    if (!shrinkOrResize(transferView(t), copy.view())) return;
    dropAlpha(copy.view(), dst);
}

} // namespace cvx::io
