#include "imageops/transforms.h"

#include <new>
#include <utility>

#include "base/last_error.h"
#include "engine/alloc.h"
#include "engine/picture.h"
#include "engine/state.h"
#include "engine/transfer.h"
#include "platform/imaging/imaging.h"
#include "platform/threads/pool.h"

namespace cvx::imageops {
namespace {

using platform::ConstImageView;
using platform::ImageView;
namespace img = platform::imaging;

// A packed 32-bit image of w x h pixels over `bytes`.
ImageView packedView(Buffer<uint8_t>& bytes, int32_t w, int32_t h) noexcept {
    return ImageView{bytes.data(), w, h, 4, static_cast<std::ptrdiff_t>(w) * 4};
}

// Rows in bands across the worker pool.
constexpr int64_t kMinRows = 16;

// High bytes of `pixels` 16-bit channels into 8-bit ones and back (low bytes zero), w pixels
// a row, rows in bands.
void narrowRows(const uint16_t* src, uint8_t* dst, int32_t w, int32_t h) noexcept {
    const std::size_t row = static_cast<std::size_t>(w);
    platform::threads::parallelRows(h, kMinRows, [&](int64_t y0, int64_t y1) noexcept {
        const std::size_t at = static_cast<std::size_t>(y0) * row;
        rgba64ToRgba32(src + at * 4, dst + at * 4, static_cast<std::size_t>(y1 - y0) * row);
    });
}
void widenRows(const uint8_t* src, uint16_t* dst, int32_t w, int32_t h) noexcept {
    const std::size_t row = static_cast<std::size_t>(w);
    platform::threads::parallelRows(h, kMinRows, [&](int64_t y0, int64_t y1) noexcept {
        const std::size_t at = static_cast<std::size_t>(y0) * row;
        rgba32ToRgba64(src + at * 4, dst + at * 4, static_cast<std::size_t>(y1 - y0) * row);
    });
}

// Reads every picture-sized layer from slot 1 up to the top layer index into `src` (a
// picture-sized 32-bit image) and hands it to `fn`; other layers are skipped.
template <class Fn> void eachPictureLayer(const ImageView& src, Fn fn) {
    const PictureState& p = state().picture;
    for (int32_t slot = kBackgroundSlot; slot <= p.topLayer && slot < kLayerSlots; ++slot) {
        LayerRecord* l = pictureLayerAt(slot);
        if (!l) continue;
        narrowRows(l->pixels.data(), src.pixels, p.width, p.height);
        fn(*l);
    }
}

// A scratch block every byte of which is written before it is read.
void allocateScratch(Buffer<uint8_t>& b, std::size_t bytes) {
    if (!b.allocateUninitialised(bytes)) throw std::bad_alloc();
}

// True when there is a picture with pixels to transform.
bool pictureToTransform() noexcept {
    const PictureState& p = state().picture;
    return pictureExists() && p.width >= 1 && p.height >= 1;
}

// The common frame: a picture-sized 32-bit source image and a destination of the result's
// size serve every layer in turn. `op` fills the destination from the source.
template <class Op>
void transformLayers(int32_t resultW, int32_t resultH, Op op, const char* failureText) {
    if (!pictureToTransform()) return;
    const PictureState& p = state().picture;
    Buffer<uint8_t> src, dst;
    allocateScratch(src, pictureArea() * 4);
    allocateScratch(dst, area(resultW, resultH) * 4);
    const ImageView srcView = packedView(src, p.width, p.height);
    const ImageView dstView = packedView(dst, resultW, resultH);
    eachPictureLayer(srcView, [&](LayerRecord& l) {
        if (!op(ConstImageView(srcView), dstView)) return;
        // The new block exists before the old one goes, so a failure loses nothing.
        Buffer<uint16_t> block;
        if (!block.allocateUninitialised(area(resultW, resultH) * 4)) {
            setLastError(failureText);
            return;
        }
        widenRows(dst.data(), block.data(), resultW, resultH);
        replaceLayerPixels(l, std::move(block), resultW, resultH);
    });
}

// Mirrors each picture-sized layer through the 32-bit image and writes it back in place.
void flipLayers(bool (*flip)(const ImageView&) noexcept) {
    if (!pictureToTransform()) return;
    const PictureState& p = state().picture;
    Buffer<uint8_t> src;
    allocateScratch(src, pictureArea() * 4);
    const ImageView view = packedView(src, p.width, p.height);
    eachPictureLayer(view, [&](LayerRecord& l) {
        if (flip(view)) widenRows(src.data(), l.pixels.data(), p.width, p.height);
    });
}

// A quarter turn of every layer: the result is the picture's height wide.
void rotateLayers(int32_t code, const char* failureText) {
    const PictureState& p = state().picture;
    transformLayers(
        p.height, p.width,
        [code](const ConstImageView& s, const ImageView& d) {
            return img::quickRotateImage(s, d, code);
        },
        failureText);
}

} // namespace

void resizePicture(int32_t width, int32_t height, const char* method, const char* failureText) {
    const img::ResizeMethod* m = img::findResizeMethod(method);
    if (!m) return;
    if (width < 1 || width > kMaxPictureSide || height < 1 || height > kMaxPictureSide) return;
    if (!pictureToTransform()) return;
    // One pass per layer: the resampler reads the layer's high bytes where they lie and
    // writes each result straight into the new block, every byte of which it writes.
    const PictureState& p = state().picture;
    for (int32_t slot = kBackgroundSlot; slot <= p.topLayer && slot < kLayerSlots; ++slot) {
        LayerRecord* l = pictureLayerAt(slot);
        if (!l) continue;
        // The new block exists before the old one goes, so a failure loses nothing.
        Buffer<uint16_t> block;
        if (!block.allocateUninitialised(area(width, height) * 4)) {
            setLastError(failureText);
            return;
        }
        const ConstImageView src(reinterpret_cast<const uint8_t*>(l->pixels.data()), p.width,
                                 p.height, 8, static_cast<std::ptrdiff_t>(p.width) * 8);
        const ImageView dst{reinterpret_cast<uint8_t*>(block.data()), width, height, 8,
                            static_cast<std::ptrdiff_t>(width) * 8};
        if (!img::resampleHighBytes(src, dst, *m, &platform::threads::runBands)) {
            setLastError(failureText);
            return;
        }
        replaceLayerPixels(*l, std::move(block), width, height);
    }
}

void cropPicture(int32_t left, int32_t top, int32_t right, int32_t bottom,
                 const char* failureText) {
    if (!pictureExists()) return;
    const PictureState& p = state().picture;
    if (left < 0 || top < 0 || right <= left || bottom <= top || right > p.width ||
        bottom > p.height)
        return;
    transformLayers(
        right - left, bottom - top,
        [&](const ConstImageView& s, const ImageView& d) {
            return img::cropImage(s, d, left, top, right, bottom);
        },
        failureText);
}

void rotatePictureLeft(const char* failureText) {
    rotateLayers(img::kRotateCounterClockwise, failureText);
}

void rotatePictureRight(const char* failureText) {
    rotateLayers(img::kRotateClockwise, failureText);
}

void flipPictureHorizontal() {
    flipLayers(img::horizontalFlipImage);
}

void flipPictureVertical() {
    flipLayers(img::verticalFlipImage);
}

const char* resizeMethodName(int32_t index) noexcept {
    const auto& rows = img::kResizeMethods;
    return index >= 0 && index < static_cast<int32_t>(std::size(rows)) ? rows[index].name : nullptr;
}

} // namespace cvx::imageops
