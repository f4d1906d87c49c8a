// Image files: reading into the transfer image or a caller's buffer, writing by extension,
// the stored resolution, thumbnails and web pictures. Published header of io/.
#pragma once

#include <cstdint>

namespace cvx::io {

// 1 when the transfer image now holds the file (raster files by content; metafiles rendered
// at the picture's size onto the brush colour), else 0 with the transfer image as it was.
uint8_t readFromFile(const char* path) noexcept;
// 1 when the file is exactly w x h and was copied into `dst`, else 0 and `dst` untouched.
int32_t readFromFileRGB24(uint8_t* dst, int32_t w, int32_t h, const char* path) noexcept;
int32_t readFromFileRGBA32(uint8_t* dst, int32_t w, int32_t h, const char* path) noexcept;

// Writes `src` (RGB24 or RGBA32, rows packed) with the writer the extension names; 1 when
// written, 0 for an unknown extension, bad arguments or a failing writer. The file is
// replaced only when the whole image was written: a failure leaves it as it was.
int32_t writeToFile(const uint8_t* src, int32_t w, int32_t h, const char* path, const char* ext,
                    int32_t dpi, bool rgba) noexcept;

// Row `row` of the codec table: its extensions, and in `flags` 1 when it is read, 2 when it
// is written from RGB24, 4 when written from RGBA32; nullptr past the last row.
const char* formatAt(int32_t row, int32_t& flags) noexcept;

// The file's resolution in dots per inch, snapped to the common values (72 otherwise).
int32_t dpiFromFile(const char* path) noexcept;
// Snaps a measured resolution to 72, 96, 150, 200, 300, 450 or 600 (72 when none is near).
int32_t snapResolution(double dpi) noexcept;

// A 24-bit BMP that fits a 100 x 100 box, and a JPEG that fits maxW x maxH (never enlarged).
// Nothing is written when the source cannot be read. Throw std::bad_alloc when their work
// images cannot be had.
void makeThumbnail(const char* src, const char* dst);
void makeWebPic(const char* src, const char* dst, int32_t maxW, int32_t maxH);

// Box sizes used by the two (each side at least 1).
void thumbnailSize(int32_t w, int32_t h, int32_t& tw, int32_t& th) noexcept;
bool webPicSize(int32_t w, int32_t h, int32_t maxW, int32_t maxH, int32_t& tw,
                int32_t& th) noexcept;

} // namespace cvx::io
