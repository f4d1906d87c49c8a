#include "imageops/transforms.h"

#include <utility>

#include "base/last_error.h"
#include "engine/alloc.h"
#include "engine/picture.h"
#include "engine/state.h"
#include "platform/imaging/imaging.h"
#include "platform/threads/pool.h"

namespace cvx::imageops {
namespace {

using platform::ConstImageView;
using platform::ImageView;
namespace img = platform::imaging;

// Rows in bands across the worker pool.
constexpr int64_t kMinRows = 16;

// A layer's block as an image of 8-byte pixels (four 16-bit channels), w x h.
ImageView layerView(uint16_t* pixels, int32_t w, int32_t h) noexcept {
    return ImageView{reinterpret_cast<uint8_t*>(pixels), w, h, 8,
                     static_cast<std::ptrdiff_t>(w) * 8};
}

// Rows y0..y1 of an image as an image of their own.
ImageView rowsOf(const ImageView& v, int64_t y0, int64_t y1) noexcept {
    return ImageView{v.row(static_cast<int32_t>(y0)), v.width, static_cast<int32_t>(y1 - y0),
                     v.bytesPerPixel, v.stride};
}

// Layers keep 8-bit values in the high bytes of their channels; a transformed layer has
// low bytes 0, as if it had gone through an 8-bit image and back.
void keepHighBytes(const ImageView& v) noexcept {
    const std::size_t n = static_cast<std::size_t>(v.width) * 4;
    for (int32_t y = 0; y < v.height; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(v.row(y));
        for (std::size_t i = 0; i < n; ++i)
            row[i] &= 0xFF00;
    }
}

// True when there is a picture with pixels to transform.
bool pictureToTransform() noexcept {
    const PictureState& p = state().picture;
    return pictureExists() && p.width >= 1 && p.height >= 1;
}

// Every picture-sized layer from slot 1 up to the top layer index, in turn, to `fn`.
template <class Fn> void eachPictureLayer(Fn fn) {
    const PictureState& p = state().picture;
    for (int32_t slot = kBackgroundSlot; slot <= p.topLayer && slot < kLayerSlots; ++slot)
        if (LayerRecord* l = pictureLayerAt(slot)) fn(*l);
}

// Every picture-sized layer in turn into a new block of resultW x resultH, which
// `fill(source, result)` writes whole, false when it could not. The new block exists before
// the old one goes, so a layer whose block cannot be had or filled stays as it was, with
// `failureText` as the last error; the other layers go on.
template <class Fill>
void eachLayerIntoNewBlock(int32_t resultW, int32_t resultH, Fill fill, const char* failureText) {
    if (!pictureToTransform()) return;
    const PictureState& p = state().picture;
    eachPictureLayer([&](LayerRecord& l) {
        Buffer<uint16_t> block;
        if (!block.allocateUninitialised(area(resultW, resultH) * 4)) {
            setLastError(failureText);
            return;
        }
        const ConstImageView src = layerView(l.pixels.data(), p.width, p.height);
        const ImageView dst = layerView(block.data(), resultW, resultH);
        if (!fill(src, dst)) {
            setLastError(failureText);
            return;
        }
        replaceLayerPixels(l, std::move(block), resultW, resultH);
    });
}

// The common frame of crop and turns: each layer's new block of the result's size is
// filled in bands of its rows, `band(source, result rows y0..y1, y0, y1)` moving the pixels
// and the high bytes kept while the rows are at hand.
template <class Band>
void transformLayers(int32_t resultW, int32_t resultH, Band band, const char* failureText) {
    eachLayerIntoNewBlock(
        resultW, resultH,
        [&](const ConstImageView& src, const ImageView& dst) {
            platform::threads::parallelRows(
                resultH, kMinRows, [&](int64_t y0, int64_t y1) noexcept {
                    const ImageView rows = rowsOf(dst, y0, y1);
                    band(src, rows, static_cast<int32_t>(y0), static_cast<int32_t>(y1));
                    keepHighBytes(rows);
                });
            return true;
        },
        failureText);
}

// A quarter turn of every layer: the result is the picture's height wide. Result rows
// y0..y1 come from source columns y0..y1 (clockwise) or w - y1..w - y0 (counter-clockwise),
// which turn as an image of their own.
void rotateLayers(int32_t code, const char* failureText) {
    const PictureState& p = state().picture;
    const int32_t w = p.width;
    transformLayers(
        p.height, p.width,
        [code, w](const ConstImageView& s, const ImageView& rows, int32_t y0, int32_t y1) {
            const int32_t x0 = code == img::kRotateClockwise ? y0 : w - y1;
            const ConstImageView columns(s.row(0) + static_cast<std::size_t>(x0) * 8, y1 - y0,
                                         s.height, 8, s.stride);
            img::quickRotateImage(columns, rows, code);
        },
        failureText);
}

} // namespace

void resizePicture(int32_t width, int32_t height, const char* method, const char* failureText) {
    const img::ResizeMethod* m = img::findResizeMethod(method);
    if (!m) return;
    if (width < 1 || width > kMaxPictureSide || height < 1 || height > kMaxPictureSide) return;
    // One pass per layer: the resampler reads the layer's high bytes where they lie and
    // writes each result straight into the new block, every byte of which it writes.
    eachLayerIntoNewBlock(
        width, height,
        [m](const ConstImageView& src, const ImageView& dst) {
            return img::resampleHighBytes(src, dst, *m, &platform::threads::runBands);
        },
        failureText);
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
        [&](const ConstImageView& s, const ImageView& rows, int32_t y0, int32_t y1) {
            img::cropImage(s, rows, left, top + y0, right, top + y1);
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
    if (!pictureToTransform()) return;
    const PictureState& p = state().picture;
    eachPictureLayer([&](LayerRecord& l) {
        const ImageView v = layerView(l.pixels.data(), p.width, p.height);
        platform::threads::parallelRows(p.height, kMinRows, [&](int64_t y0, int64_t y1) noexcept {
            const ImageView rows = rowsOf(v, y0, y1);
            img::horizontalFlipImage(rows);
            keepHighBytes(rows);
        });
    });
}

void flipPictureVertical() {
    if (!pictureToTransform()) return;
    const PictureState& p = state().picture;
    const int32_t h = p.height;
    const std::size_t n = static_cast<std::size_t>(p.width) * 4;
    eachPictureLayer([&](LayerRecord& l) {
        uint16_t* px = l.pixels.data();
        // Row a and row h - 1 - a trade places (the middle row of an odd height stays).
        platform::threads::parallelRows(
            (h + 1) / 2, kMinRows, [&](int64_t a0, int64_t a1) noexcept {
                for (int64_t a = a0; a < a1; ++a) {
                    uint16_t* top = px + static_cast<std::size_t>(a) * n;
                    uint16_t* bottom = px + static_cast<std::size_t>(h - 1 - a) * n;
                    for (std::size_t i = 0; i < n; ++i) {
                        const uint16_t t = top[i] & 0xFF00;
                        top[i] = bottom[i] & 0xFF00;
                        bottom[i] = t;
                    }
                }
            });
    });
}

const char* resizeMethodName(int32_t index) noexcept {
    const auto& rows = img::kResizeMethods;
    return index >= 0 && index < static_cast<int32_t>(std::size(rows)) ? rows[index].name : nullptr;
}

} // namespace cvx::imageops
