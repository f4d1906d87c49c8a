// Small owned images for the imaging component tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/imaging/image.h"

namespace cvx::test {

// Owns a small image in one byte vector and lends it out as the platform's view types. Pixel
// addresses, channel access and both views rest on the same stride, so row padding is honoured
// throughout. Views and pixel pointers refer into the vector and are good only while it lives and
// keeps its storage; coordinates are not range-checked.
struct TestImage {
    int32_t w = 0, h = 0, bpp = 0;
    std::ptrdiff_t stride = 0;
    std::vector<uint8_t> bytes;

    // Padding is in bytes per row: width 3, 4 bytes per pixel and padding 2 give a stride of 14.
    TestImage(int32_t width, int32_t height, int32_t bytesPerPixel, uint8_t fill = 0,
              int32_t padding = 0)
        : w(width), h(height), bpp(bytesPerPixel),
          stride(static_cast<std::ptrdiff_t>(width) * bytesPerPixel + padding),
          bytes(static_cast<size_t>(stride) * static_cast<size_t>(height > 0 ? height : 0), fill) {}

    platform::ImageView view() { return {bytes.data(), w, h, bpp, stride}; }
    platform::ConstImageView cview() const { return {bytes.data(), w, h, bpp, stride}; }
    uint8_t* px(int32_t x, int32_t y) { return bytes.data() + y * stride + x * bpp; }
    const uint8_t* px(int32_t x, int32_t y) const { return bytes.data() + y * stride + x * bpp; }

    // Channel `c` of pixel (x, y) as a number (16-bit channels for 2- and 8-byte pixels).
    uint32_t channel(int32_t x, int32_t y, int32_t c) const {
        // An odd padding can put a 16-bit channel at an odd address, hence memcpy.
        if (bpp == 2 || bpp == 8) {
            uint16_t v;
            std::memcpy(&v, px(x, y) + c * 2, 2);
            return v;
        }
        return px(x, y)[c];
    }
    void setChannel(int32_t x, int32_t y, int32_t c, uint32_t v) {
        if (bpp == 2 || bpp == 8) {
            const uint16_t s = static_cast<uint16_t>(v);
            std::memcpy(px(x, y) + c * 2, &s, 2);
        } else {
            px(x, y)[c] = static_cast<uint8_t>(v);
        }
    }
    int32_t channels() const { return (bpp == 2 || bpp == 8) ? bpp / 2 : bpp; }
    uint32_t maxValue() const { return (bpp == 2 || bpp == 8) ? 65535u : 255u; }

    void noise(uint32_t seed) {
        std::mt19937 rng(seed);
        // Padding bytes get noise too.
        for (auto& b : bytes)
            b = static_cast<uint8_t>(rng());
    }
};

} // namespace cvx::test
