#include "imageops/transforms.h"

#include <utility>

#include "base/last_error.h"
#include "engine/alloc.h"
#include "engine/picture.h"
#include "engine/state.h"
#include "engine/transfer.h"
#include "platform/imaging/imaging.h"

namespace cvx::imageops {
namespace {

using platform::ConstImageView;
using platform::ImageView;
namespace img = platform::imaging;

// A packed 32-bit image of w x h pixels over `bytes`.
ImageView packedView(Buffer<uint8_t>& bytes, int32_t w, int32_t h) noexcept {
    return ImageView{bytes.data(), w, h, 4, static_cast<std::ptrdiff_t>(w) * 4};
}

// Reads every picture-sized layer from slot 1 up to the top layer index into `src` (a
// picture-sized 32-bit image) and hands it to `fn`; other layers are skipped.
template <class Fn> void eachPictureLayer(const ImageView& src, Fn fn) {
    const PictureState& p = state().picture;
    for (int32_t slot = kBackgroundSlot; slot <= p.topLayer && slot < kLayerSlots; ++slot) {
        LayerRecord* l = pictureLayerAt(slot);
        if (!l) continue;
        getRGBA32Layer(src.pixels, p.width * 4, slot);
        fn(*l);
    }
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
    src.allocateOrThrow(pictureArea() * 4);
    dst.allocateOrThrow(area(resultW, resultH) * 4);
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
        rgba32ToRgba64(dst.data(), block.data(), area(resultW, resultH));
        replaceLayerPixels(l, std::move(block), resultW, resultH);
    });
}

// Mirrors each picture-sized layer through the 32-bit image and writes it back in place.
void flipLayers(bool (*flip)(const ImageView&) noexcept) {
    if (!pictureToTransform()) return;
    const PictureState& p = state().picture;
    Buffer<uint8_t> src;
    src.allocateOrThrow(pictureArea() * 4);
    const ImageView view = packedView(src, p.width, p.height);
    eachPictureLayer(view, [&](LayerRecord& l) {
        if (flip(view)) rgba32ToRgba64(src.data(), l.pixels.data(), pictureArea());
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
    transformLayers(
        width, height,
        [m](const ConstImageView& s, const ImageView& d) { return img::resample(s, d, *m); },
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
