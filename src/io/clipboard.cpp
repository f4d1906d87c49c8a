// CLIPBOARD out and in, and screen capture.
#include "io/clipboard.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/picture.h"
#include "engine/state.h"
#include "engine/transfer.h"
#include "io/transfer_image.h"
#include "platform/desktop/clip_offer.h"
#include "platform/desktop/x_transfer.h"
#include "platform/imaging/codecs.h"
#include "platform/imaging/imaging.h"

namespace cvx::io {

namespace {

int32_t waitMs = 3000;

// Encoded images larger than this are refused while they arrive.
constexpr std::size_t kMaxOffered = 0x7FFFFFFF;

// Masks the alpha of h rows of w RGBA32 pixels (`stride` bytes apart) by the mask rows of
// the picture's width from `mask`: a fully selected pixel keeps its alpha, others take
// (a x (v >> 8)) >> 8.
void maskRows(uint8_t* rgba, const uint16_t* mask, int32_t w, int32_t h,
              std::size_t stride) noexcept {
    const int32_t pw = pictureState().width;
    for (int32_t y = 0; y < h; ++y) {
        const uint16_t* m = mask + static_cast<std::size_t>(y) * pw;
        uint8_t* px = rgba + static_cast<std::size_t>(y) * stride;
        for (int32_t x = 0; x < w; ++x) {
            // Runs of fully selected pixels (the usual case) are passed over four at a time.
            uint64_t four;
            if (x + 4 <= w && (std::memcpy(&four, m + x, 8), four == ~uint64_t{0})) {
                x += 3;
                continue;
            }
            const uint16_t v = m[x];
            if (v != 0xFFFF) px[4 * x + 3] = static_cast<uint8_t>((px[4 * x + 3] * (v >> 8)) >> 8);
        }
    }
}

// The same for the w x h region of an image that lies over the picture, when the mask is
// enabled.
void maskAlpha(uint8_t* rgba, int32_t w, int32_t h, std::size_t stride) noexcept {
    const SelectionState& s = state().selection;
    if (!s.enabled || s.mask.empty()) return;
    const PictureState& p = pictureState();
    maskRows(rgba, s.mask.data(), std::min(w, p.width), std::min(h, p.height), stride);
}

// Lays the transfer image onto a private copy of the current layer at (x, y) by its alpha
// and loads the copy back, weighted; the transfer image is deleted afterwards.
int32_t pasteTransferImage(int64_t x, int64_t y) {
    Buffer<uint8_t> copy;
    const bool layer = currentPictureLayer() != nullptr;
    if (layer && !copy.allocateUninitialised(pictureArea() * 4)) {
        deleteNewRGBA();
        throw std::bad_alloc();
    }
    int32_t loaded = 0;
    const uint8_t* image = newRGBAPixels();
    if (layer && image) {
        const PictureState& p = pictureState();
        getRGBA32Layer(copy.data(), p.width * 4, p.currentNumber);
        const int32_t w = newRGBAWidth(), h = newRGBAHeight();
        const auto clampTo32 = [](int64_t v) {
            return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
        };
        const platform::ImageView dst{copy.data(), p.width, p.height, 4,
                                      static_cast<std::ptrdiff_t>(p.width) * 4};
        const platform::ConstImageView src{image, w, h, 4, static_cast<std::ptrdiff_t>(w) * 4};
        if (platform::imaging::overlayImage(dst, src, clampTo32(x), clampTo32(y), 1.0,
                                            platform::imaging::kOverlayAlpha) &&
            loadRGBA32Layer(copy.data(), p.width * 4, p.currentNumber, p.width, p.height, 1))
            loaded = 1;
    }
    deleteNewRGBA();
    return loaded;
}

} // namespace

void setClipboardWaitMs(int32_t ms) noexcept {
    waitMs = std::max<int32_t>(1, ms);
}

void toClipboard() noexcept {
    if (!platform::displayReachable() || !currentPictureLayer()) return;
    // The private copy is made in bands of rows, each narrowed, masked and appended to the
    // memory the helper reads.
    const PictureState& p = pictureState();
    const LayerRecord* layer = currentPictureLayer();
    const int32_t band = std::max<int32_t>(1, (256 * 1024) / (p.width * 4));
    Buffer<uint8_t> rows;
    if (!rows.allocateUninitialised(static_cast<std::size_t>(band) * p.width * 4)) return;
    platform::OfferBuffer offer(p.width, p.height);
    const SelectionState& s = state().selection;
    for (int32_t y = 0; y < p.height; y += band) {
        const int32_t n = std::min(band, p.height - y);
        rgba64RectToRGBA32(reinterpret_cast<const uint8_t*>(layer->pixels.data()), 0, y, p.width, n,
                           p.width, rows.data());
        if (s.enabled && !s.mask.empty())
            maskRows(rows.data(), s.mask.data() + static_cast<std::size_t>(y) * p.width, p.width, n,
                     static_cast<std::size_t>(p.width) * 4);
        if (!offer.append(rows.data(), static_cast<std::size_t>(n) * p.width * 4)) return;
    }
    offer.offer();
}

void toClipboardRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!platform::displayReachable() || !currentPictureLayer()) return;
    const PictureState& p = pictureState();
    const int64_t left = std::clamp<int64_t>(std::min(x0, x1), 0, p.width);
    const int64_t right = std::clamp<int64_t>(std::max(x0, x1), 0, p.width);
    const int64_t top = std::clamp<int64_t>(std::min(y0, y1), 0, p.height);
    const int64_t bottom = std::clamp<int64_t>(std::max(y0, y1), 0, p.height);
    if (right <= left || bottom <= top) return;
    const auto x = static_cast<int32_t>(left), y = static_cast<int32_t>(top);
    const auto w = static_cast<int32_t>(right - left), h = static_cast<int32_t>(bottom - top);
    // Only the rectangle is narrowed and masked, not a copy of the whole layer.
    Buffer<uint8_t> part;
    if (!part.allocateUninitialised(area(w, h) * 4)) throw std::bad_alloc();
    rgba64RectToRGBA32(reinterpret_cast<const uint8_t*>(currentPictureLayer()->pixels.data()), x, y,
                       w, h, p.width, part.data());
    const SelectionState& s = state().selection;
    if (s.enabled && !s.mask.empty())
        maskRows(part.data(), s.mask.data() + static_cast<std::size_t>(y) * p.width + x, w, h,
                 static_cast<std::size_t>(w) * 4);
    platform::offerClipboard(part.data(), w, h);
}

void rgba32ToClipboard(uint8_t* rgba, int32_t w, int32_t h) noexcept {
    if (!rgba || !platform::imageSizeAllowed(w, h, {}) || !platform::displayReachable()) return;
    if (currentPictureLayer()) maskAlpha(rgba, w, h, static_cast<std::size_t>(w) * 4);
    platform::offerClipboard(rgba, w, h);
}

bool fromClipboard() {
    std::vector<uint8_t> bytes;
    if (!platform::readClipboard(waitMs, kMaxOffered, bytes)) return false;
    NewRGBAStage stage;
    const bool decoded = platform::readImageToRGBA(platform::ByteSpan(bytes), stage);
    return commitNewRGBA(stage, decoded);
}

int32_t fromClipboardInto(int32_t x, int32_t y, int32_t centred) {
    if (!currentPictureLayer() || !fromClipboard()) return 0;
    int64_t px = x, py = y;
    if (centred == 1) {
        px -= newRGBAWidth() / 2;
        py -= newRGBAHeight() / 2;
    }
    return pasteTransferImage(px, py);
}

bool screenCapture() {
    NewRGBAStage stage;
    const bool captured = platform::captureScreen(stage);
    return commitNewRGBA(stage, captured);
}

int32_t screenCaptureInto() {
    if (!currentPictureLayer() || !screenCapture()) return 0;
    return pasteTransferImage(0, 0);
}

} // namespace cvx::io
