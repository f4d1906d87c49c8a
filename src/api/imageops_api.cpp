// Exports: library start-up, work buffers and geometric transforms.
#include "base/error_texts.h"
#include "api/guard.h"
#include "corvex/corvex.h"
#include "imageops/library.h"
#include "imageops/transforms.h"
#include "imageops/work_buffers.h"

using namespace cvx;
using imageops::WorkBuffer;

extern "C" {

int32_t CVX_IPLInit(int32_t) noexcept {
    return imageops::startLibraries();
}
int32_t CVX_IPLExit(void) noexcept {
    return imageops::stopLibraries();
}

int32_t CVX_IPLAllocSrcBuffer32(void) noexcept {
    return guarded(err::IPLAllocSrcBuffer32, [] { return imageops::allocSrcBuffer32(); });
}
int32_t CVX_IPLUpdateSrcBuffer32(void) noexcept {
    return imageops::updateSrcBuffer32();
}
void CVX_IPLSetSrcBuffer32(const uint8_t* image) noexcept {
    imageops::setSrcBuffer32(image);
}
void CVX_IPLFreeSrcBuffer32(void) noexcept {
    guarded(err::IPLFreeSrcBuffer32, [] { imageops::freeWorkBuffer(WorkBuffer::Src32); });
}
int32_t CVX_IPLAllocDstBuffer32(void) noexcept {
    return guarded(err::IPLAllocDstBuffer32, [] { return imageops::allocDstBuffer32(); });
}
void CVX_IPLFreeDstBuffer32(void) noexcept {
    guarded(err::IPLFreeDstBuffer32, [] { imageops::freeWorkBuffer(WorkBuffer::Dst32); });
}
int32_t CVX_IPLAllocSrcBuffer24(void) noexcept {
    return guarded(err::IPLAllocSrcBuffer24, [] { return imageops::allocSrcBuffer24(); });
}
void CVX_IPLFreeSrcBuffer24(void) noexcept {
    guarded(err::IPLFreeSrcBuffer24, [] { imageops::freeWorkBuffer(WorkBuffer::Src24); });
}
int32_t CVX_IPLAllocDstBuffer24(void) noexcept {
    return guarded(err::IPLAllocDstBuffer24, [] { return imageops::allocDstBuffer24(); });
}
void CVX_IPLFreeDstBuffer24(void) noexcept {
    guarded(err::IPLFreeDstBuffer24, [] { imageops::freeWorkBuffer(WorkBuffer::Dst24); });
}

void CVX_IPLResize(int32_t width, int32_t height, const char* method) noexcept {
    guarded(err::IPLResize,
            [&] { imageops::resizePicture(width, height, method, err::IPLResize); });
}
void CVX_IPLCrop(int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept {
    guarded(err::IPLCrop, [&] { imageops::cropPicture(left, top, right, bottom, err::IPLCrop); });
}
void CVX_IPLRotateLeft(void) noexcept {
    guarded(err::IPLRotateLeft, [] { imageops::rotatePictureLeft(err::IPLRotateLeft); });
}
void CVX_IPLRotateRight(void) noexcept {
    guarded(err::IPLRotateRight, [] { imageops::rotatePictureRight(err::IPLRotateRight); });
}
void CVX_IPLFlipHorizontal(void) noexcept {
    guarded(err::IPLFlipHorizontal, [] { imageops::flipPictureHorizontal(); });
}
void CVX_IPLFlipVertical(void) noexcept {
    guarded(err::IPLFlipVertical, [] { imageops::flipPictureVertical(); });
}

} // extern "C"
