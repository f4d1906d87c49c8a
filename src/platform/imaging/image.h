// Image conventions shared by the imaging, effects and script components.
//
// An image is {pixels, width, height, bytes per pixel, stride}: 1 (grey), 2 (16-bit grey),
// 3 (RGB bytes), 4 (RGBA bytes) or 8 (RGBA, 16-bit channels) bytes per pixel, rows top to
// bottom, `stride` bytes apart. Colours passed as one value pack red in bits 0-7, green in
// 8-15, blue in 16-23 and alpha in 24-31. Reals are doubles; operations return true on
// success and write nothing on failure. An image that a component allocates comes back as
// an OwnedImage, which the caller copies from and drops at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace cvx::platform {

struct ImageView {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 0;
    std::ptrdiff_t stride = 0; // bytes from one row to the next

    uint8_t* row(int32_t y) const noexcept { return pixels + y * stride; }
};

struct ConstImageView {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 0;
    std::ptrdiff_t stride = 0;

    ConstImageView() = default;
    ConstImageView(const uint8_t* p, int32_t w, int32_t h, int32_t bpp, std::ptrdiff_t s) noexcept
        : pixels(p), width(w), height(h), bytesPerPixel(bpp), stride(s) {}
    ConstImageView(const ImageView& v) noexcept // NOLINT: views convert to const freely
        : pixels(v.pixels), width(v.width), height(v.height), bytesPerPixel(v.bytesPerPixel),
          stride(v.stride) {}
    const uint8_t* row(int32_t y) const noexcept { return pixels + y * stride; }
};

// Channel selections of the 8-bit operations: all four channels, or (this or any other
// value) the colour channels only.
inline constexpr int32_t kAllChannels = 15;
inline constexpr int32_t kColourChannels = 7;

// True for a supported pixel size (1, 2, 3, 4 or 8 bytes).
inline bool supportedPixelSize(int32_t bpp) noexcept {
    return bpp == 1 || bpp == 2 || bpp == 3 || bpp == 4 || bpp == 8;
}

// A view the components may read or write: pixels present, size at least 1x1, supported
// pixel size and a stride that holds a row.
inline bool validImage(const ConstImageView& v) noexcept {
    return v.pixels && v.width >= 1 && v.height >= 1 && supportedPixelSize(v.bytesPerPixel) &&
           v.stride >= static_cast<std::ptrdiff_t>(v.width) * v.bytesPerPixel;
}

// An image allocated by a component: tightly packed rows (stride = width * bytesPerPixel).
class OwnedImage {
  public:
    OwnedImage() = default;
    // Allocates a zero-filled image; empty() afterwards when the memory cannot be had or the
    // size is not valid.
    static OwnedImage allocate(int32_t width, int32_t height, int32_t bytesPerPixel) noexcept {
        OwnedImage img;
        if (width < 1 || height < 1 || !supportedPixelSize(bytesPerPixel)) return img;
        const std::size_t stride = static_cast<std::size_t>(width) * bytesPerPixel;
        std::size_t bytes = 0;
        if (__builtin_mul_overflow(stride, static_cast<std::size_t>(height), &bytes)) return img;
        img.data_.reset(new (std::nothrow) uint8_t[bytes]());
        if (!img.data_) return img;
        img.width_ = width;
        img.height_ = height;
        img.bpp_ = bytesPerPixel;
        return img;
    }

    bool empty() const noexcept { return !data_; }
    int32_t width() const noexcept { return width_; }
    int32_t height() const noexcept { return height_; }
    int32_t bytesPerPixel() const noexcept { return bpp_; }
    std::ptrdiff_t stride() const noexcept { return static_cast<std::ptrdiff_t>(width_) * bpp_; }
    std::size_t bytes() const noexcept { return static_cast<std::size_t>(stride()) * height_; }
    uint8_t* data() noexcept { return data_.get(); }
    const uint8_t* data() const noexcept { return data_.get(); }
    ImageView view() noexcept { return {data_.get(), width_, height_, bpp_, stride()}; }
    ConstImageView view() const noexcept { return {data_.get(), width_, height_, bpp_, stride()}; }

  private:
    std::unique_ptr<uint8_t[]> data_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t bpp_ = 0;
};

} // namespace cvx::platform
