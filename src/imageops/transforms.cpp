#include "imageops/transforms.h"

#include <cstring>
#include <utility>

#include "api/last_error.h"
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

using Resampler = bool (*)(const ConstImageView&, const ImageView&);

template <int32_t Code> bool filtered(const ConstImageView& s, const ImageView& d) {
    return img::resizeFilterImage(s, d, Code);
}

struct ResizeMethod {
    const char* name;
    Resampler run;
};

// One row per method name; names compare exactly, case included.
constexpr ResizeMethod kResizeMethods[] = {
    {"Area Average",
     [](const ConstImageView& s, const ImageView& d) { return img::decimateImage(s, d); }},
    {"Nearest Neighbor",
     [](const ConstImageView& s, const ImageView& d) { return img::simpleResampleImage(s, d); }},
    {"Bilinear",
     [](const ConstImageView& s, const ImageView& d) { return img::resizeImage(s, d); }},
    {"Bicubic",
     [](const ConstImageView& s, const ImageView& d) { return img::resizeImageBicubic(s, d); }},
    {"Box", filtered<img::kFilterBox>},
    {"Triangle", filtered<img::kFilterTriangle>},
    {"Hamming", filtered<img::kFilterHamming>},
    {"Gaussian", filtered<img::kFilterGaussian>},
    {"Bell", filtered<img::kFilterBell>},
    {"B-Spline", filtered<img::kFilterBSpline>},
    {"Cubic 1", filtered<img::kFilterCubic1>},
    {"Cubic 2", filtered<img::kFilterCubic2>},
    {"Lanczos3", filtered<img::kFilterLanczos3>},
    {"Mitchell", filtered<img::kFilterMitchell>},
    {"Sinc", filtered<img::kFilterSinc>},
    {"Hermite", filtered<img::kFilterHermite>},
    {"Hanning", filtered<img::kFilterHanning>},
    {"Catrom", filtered<img::kFilterCatrom>},
};

std::size_t area(int32_t w, int32_t h) noexcept {
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
}

// The common frame: a picture-sized 32-bit source image and a destination of the result's
// size serve every layer in turn. `op` fills the destination from the source.
template <class Op>
void transformLayers(int32_t resultW, int32_t resultH, Op op, const char* failureText) {
    if (!pictureExists()) return;
    const PictureState& p = state().picture;
    if (p.width < 1 || p.height < 1) return;
    Buffer<uint8_t> src, dst;
    src.allocateOrThrow(area(p.width, p.height) * 4);
    dst.allocateOrThrow(area(resultW, resultH) * 4);
    const ImageView srcView{src.data(), p.width, p.height, 4,
                            static_cast<std::ptrdiff_t>(p.width) * 4};
    const ImageView dstView{dst.data(), resultW, resultH, 4,
                            static_cast<std::ptrdiff_t>(resultW) * 4};
    for (int32_t slot = kBackgroundSlot; slot <= p.topLayer && slot < kLayerSlots; ++slot) {
        LayerRecord* l = layerAt(slot);
        if (!l || !l->hasPixels() || !isPictureSized(*l)) continue;
        getRGBA32Layer(src.data(), p.width * 4, slot);
        if (!op(ConstImageView(srcView), dstView)) continue;
        // The new block exists before the old one goes, so a failure loses nothing.
        Buffer<uint16_t> block;
        if (!block.allocateUninitialised(area(resultW, resultH) * 4)) {
            setLastError(failureText);
            continue;
        }
        rgba32ToRgba64(dst.data(), block.data(), area(resultW, resultH));
        replaceLayerPixels(*l, std::move(block), resultW, resultH);
    }
}

// Mirrors each picture-sized layer through the 32-bit image and writes it back in place.
template <class Flip> void flipLayers(Flip flip) {
    if (!pictureExists()) return;
    const PictureState& p = state().picture;
    if (p.width < 1 || p.height < 1) return;
    Buffer<uint8_t> src;
    src.allocateOrThrow(area(p.width, p.height) * 4);
    const ImageView view{src.data(), p.width, p.height, 4,
                         static_cast<std::ptrdiff_t>(p.width) * 4};
    for (int32_t slot = kBackgroundSlot; slot <= p.topLayer && slot < kLayerSlots; ++slot) {
        LayerRecord* l = layerAt(slot);
        if (!l || !l->hasPixels() || !isPictureSized(*l)) continue;
        getRGBA32Layer(src.data(), p.width * 4, slot);
        if (!flip(view)) continue;
        rgba32ToRgba64(src.data(), l->pixels.data(), area(p.width, p.height));
    }
}

} // namespace

void resizePicture(int32_t width, int32_t height, const char* method, const char* failureText) {
    if (!method) return;
    if (width < 1 || width > kMaxPictureSide || height < 1 || height > kMaxPictureSide) return;
    for (const ResizeMethod& m : kResizeMethods) {
        if (std::strcmp(m.name, method) != 0) continue;
        transformLayers(width, height, m.run, failureText);
        return;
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
    const PictureState& p = state().picture;
    transformLayers(
        p.height, p.width,
        [](const ConstImageView& s, const ImageView& d) {
            return img::quickRotateImage(s, d, img::kRotateCounterClockwise);
        },
        failureText);
}

void rotatePictureRight(const char* failureText) {
    const PictureState& p = state().picture;
    transformLayers(
        p.height, p.width,
        [](const ConstImageView& s, const ImageView& d) {
            return img::quickRotateImage(s, d, img::kRotateClockwise);
        },
        failureText);
}

void flipPictureHorizontal() {
    flipLayers([](const ImageView& v) { return img::horizontalFlipImage(v); });
}

void flipPictureVertical() {
    flipLayers([](const ImageView& v) { return img::verticalFlipImage(v); });
}

int32_t resizeMethodCount() noexcept {
    return static_cast<int32_t>(sizeof(kResizeMethods) / sizeof(kResizeMethods[0]));
}

const char* resizeMethodName(int32_t index) noexcept {
    if (index < 0 || index >= resizeMethodCount()) return nullptr;
    return kResizeMethods[index].name;
}

} // namespace cvx::imageops
