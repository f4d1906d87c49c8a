// The transfer image: where pictures from files, the clipboard, the screen and scanners land
// before the host copies them out or loads them into a layer. Published header of io/.
#pragma once

#include <cstdint>

#include "engine/alloc.h"
#include "platform/imaging/codecs.h"

namespace cvx::io {

// Where a file reader, a screen capture or a scan puts a new transfer image: the pixels are
// staged without touching the current image, and become the transfer image only through
// commitNewRGBA.
class NewRGBAStage final : public RGBASink {
  public:
    uint8_t* allocate(int32_t width, int32_t height) noexcept override;
    bool allocationFailed() const noexcept { return failed_; }

  private:
    friend bool commitNewRGBA(NewRGBAStage& stage, bool decoded) noexcept;
    Buffer<uint8_t> pixels_;
    int32_t width_ = 0, height_ = 0;
    bool failed_ = false;
};

// After a read into `stage`: a decoded image replaces the transfer image (true). When the
// stage could not get its memory this fails as createNewRGBA does (old image freed, size
// recorded, "CreateNewRGBA Excpt"); any other failure leaves the transfer image alone.
bool commitNewRGBA(NewRGBAStage& stage, bool decoded) noexcept;

// Replaces the transfer image by an uninitialised width x height RGBA32 image. The old one
// is freed and the new size recorded first; when the pixels cannot be had (or the size is
// not a valid image) the text "CreateNewRGBA Excpt" is stored, the size stays recorded
// without pixels, and the result is false. Never throws.
bool createNewRGBA(int32_t width, int32_t height) noexcept;
// Frees the pixels; the recorded size stays.
void deleteNewRGBA() noexcept;
// Pixels of the transfer image, or nullptr when there is none.
uint8_t* newRGBAPixels() noexcept;

int32_t newRGBAWidth() noexcept;
int32_t newRGBAHeight() noexcept;
// Copy width x height x 4 (or x 3, alpha dropped) bytes out; nothing without an image.
void getNewRGBA32(uint8_t* dst) noexcept;
void getNewRGBA24(uint8_t* dst) noexcept;
// A w x h resampled RGB24 copy (decimated when both sides shrink, else resized). Throws
// std::bad_alloc when its work image cannot be had.
void getResizedNewRGBA24(uint8_t* dst, int32_t w, int32_t h);
// Loads the transfer image into the current layer at (0, 0), weighted, clipped to both
// sizes; returns the rows loaded (0 without an image, picture or current layer).
int32_t setInNewRGBA() noexcept;

} // namespace cvx::io
