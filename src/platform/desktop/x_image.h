// Screen capture: the default screen's root window read with GetImage and converted to
// RGBA32 (alpha 255, no cursor). The conversion follows the root visual: TrueColor and
// DirectColor pixels of any depth, bit count and byte order through the visual's masks
// (channels under 8 bits widened by repeating their bits, wider ones keep their top 8 bits),
// 8-bit PseudoColor through the default colormap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/desktop/x_connection.h"
#include "platform/desktop/x_transfer.h"

namespace cvx::platform {

// How the pixels of one ZPixmap image are laid out and what they mean.
struct XPixelFormat {
    int32_t bitsPerPixel = 32; // 8, 16, 24 or 32
    int32_t scanlinePad = 32;  // rows are padded to this many bits
    bool msbFirst = false;     // image byte order
    bool indexed = false;      // PseudoColor: pixels index `palette`
    uint32_t redMask = 0xFF0000, greenMask = 0xFF00, blueMask = 0xFF;
    const uint32_t* palette = nullptr; // 0xRRGGBB per index (indexed only)
    uint32_t paletteSize = 0;
};

// Bytes per row of a width-pixel image in `format`; 0 when the format is unusable.
std::size_t xImageRowBytes(const XPixelFormat& format, int32_t width) noexcept;

// Converts a width x height ZPixmap image of `size` bytes into packed RGBA32 at `dst`.
// False (nothing promised in dst) when the data are shorter than the rows need or the format
// is one this does not read.
bool convertXImage(const uint8_t* data, std::size_t size, int32_t width, int32_t height,
                   const XPixelFormat& format, uint8_t* dst) noexcept;

// Captures the default screen's root at full size into `target`. False when the server
// refuses, the visual is not one convertXImage reads, or target gives no memory.
bool captureRoot(const XConnection& x, RGBASink& target) noexcept;

} // namespace cvx::platform
