// Exports: library start-up, work buffers and geometric transforms.
#include "api/clicked_colour.h"
#include "api/guard.h"
#include "base/error_texts.h"
#include "corvex/corvex.h"
#include "imageops/fills.h"
#include "imageops/library.h"
#include "imageops/transforms.h"
#include "imageops/work_buffers.h"

using namespace cvx;
using imageops::WorkBuffer;

extern "C" {

// Gives C callers the image library's start and stop, four work buffers, geometric transforms and
// drawing operations. The source and destination buffers, in 32-bit and 24-bit form, have separate
// allocation calls but share one release function that is told which buffer to free. The caller
// sets the order of these calls; nothing at this level checks that start-up or an allocation came
// first. Guarded bodies turn a throw into a stored error text.
int32_t CVX_IPLInit(int32_t) noexcept {
    return imageops::startLibraries();
}
int32_t CVX_IPLExit(void) noexcept {
    return imageops::stopLibraries();
}

// A throw, for example from a failed allocation, stores the text and yields a zero result.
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
    // The enum value alone selects the buffer, so it must agree with the export's name and error
    // text; a mismatch would compile and free a different buffer.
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
    // The error text is used twice: guarded stores it if something throws, and resizePicture
    // receives it as an argument of its own. Crop and the two rotations follow the same pattern,
    // so both uses should name the same export.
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

int32_t CVX_IPLFloodFill(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y,
                         int32_t tolerance, const char* mode) noexcept {
    // The clicked colour is sampled while the arguments are evaluated, so it is read before
    // floodFill can change a pixel. clickedColour also swaps the byte order: a sample of 0x112233
    // becomes 0x332211, with red in the low byte. A negative sample becomes white, 0xFFFFFF.
    return imageops::floodFill(red, green, blue, x, y, tolerance, mode, api::clickedColour(x, y));
}
int32_t CVX_IPLRectangle(int32_t red, int32_t green, int32_t blue, int32_t x0, int32_t y0,
                         int32_t x1, int32_t y1, int32_t opacity) noexcept {
    return imageops::rectangle(red, green, blue, x0, y0, x1, y1, opacity);
}
// The colour arrives blue first here, unlike in CVX_IPLRectangle, and is passed on in that same
// order. Reordering only the signature or only the call would swap red and blue.
int32_t CVX_IPLEllipse(int32_t blue, int32_t green, int32_t red, int32_t x0, int32_t y0, int32_t x1,
                       int32_t y1, int32_t opacity) noexcept {
    return imageops::ellipse(blue, green, red, x0, y0, x1, y1, opacity);
}
void CVX_IPLText(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t s1,
                 int32_t s2, int32_t, int32_t, const char* text) noexcept {
    guarded(err::IPLText, [&] { imageops::text(red, green, blue, x, y, s1, s2, text); });
}
int32_t CVX_IPLGradient(int32_t red1, int32_t green1, int32_t blue1, int32_t red2, int32_t green2,
                        int32_t blue2, int32_t red3, int32_t green3, int32_t blue3, int32_t red4,
                        int32_t green4, int32_t blue4, int32_t n, int32_t x0, int32_t y0,
                        int32_t x1, int32_t y1, const char* kind) noexcept {
    // Four red, green, blue triples in a row, so colour k, counted from 1, starts at index 3 * (k
    // - 1): green3 is at 3 * 2 + 1 = 7. All twelve values are passed on whatever n is.
    const int32_t colours[12] = {red1, green1, blue1, red2, green2, blue2,
                                 red3, green3, blue3, red4, green4, blue4};
    return imageops::gradient(colours, n, x0, y0, x1, y1, kind);
}
void CVX_IPLPan(int32_t dx, int32_t dy, int32_t mode, int32_t f0, int32_t f1, int32_t f2,
                int32_t f3) noexcept {
    imageops::pan(dx, dy, mode, f0, f1, f2, f3);
}
void CVX_WarpPointToPoint(int32_t x0, int32_t y0, int32_t x1, int32_t y1) noexcept {
    imageops::warpPointToPoint(x0, y0, x1, y1);
}

} // extern "C"
