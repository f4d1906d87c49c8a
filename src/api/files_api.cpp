// Exports: image files and the transfer image.
#include "api/guard.h"
#include "base/error_texts.h"
#include "corvex/corvex.h"
#include "io/files.h"
#include "io/transfer_image.h"

using namespace cvx;

extern "C" {

// Connects C callers to image file reading and writing, and to a transfer image held on the io
// side, whose size and pixels are fetched by separate calls. Some bodies are guarded and turn a
// throw into a stored text; the others depend on the io function reporting failure through its
// result.
uint8_t CVX_ReadFromFile(const char* path) noexcept {
    return guarded(err::ReadFromFile, [&] { return io::readFromFile(path); });
}
int32_t CVX_ReadFromFileRGB24(uint8_t* dst, int32_t w, int32_t h, const char* path) noexcept {
    return io::readFromFileRGB24(dst, w, h, path);
}
int32_t CVX_ReadFromFileRGBA32(uint8_t* dst, int32_t w, int32_t h, const char* path) noexcept {
    return io::readFromFileRGBA32(dst, w, h, path);
}
int32_t CVX_WriteToFileRGB24(const uint8_t* src, int32_t w, int32_t h, const char* path,
                             const char* ext, int32_t dpi) noexcept {
    // Both writers share io::writeToFile; the last argument tells them apart, false for RGB24 and
    // true for RGBA32, and must match the pixel layout of src.
    return guarded(err::WriteToFileRGB24,
                   [&] { return io::writeToFile(src, w, h, path, ext, dpi, false); });
}
int32_t CVX_WriteToFileRGBA32(const uint8_t* src, int32_t w, int32_t h, const char* path,
                              const char* ext, int32_t dpi) noexcept {
    return io::writeToFile(src, w, h, path, ext, dpi, true);
}
int32_t CVX_GetDPIFromFile(const char* path) noexcept {
    return io::dpiFromFile(path);
}
int32_t CVX_MakeThumbnail(const char* src, const char* dst) noexcept {
    // The result of the export is 0 whether or not the body threw, so only the stored error text
    // shows a throw.
    guarded(err::MakeThumbnail, [&] { io::makeThumbnail(src, dst); });
    return 0;
}
int32_t CVX_MakeWebPic(const char* src, const char* dst, int32_t maxW, int32_t maxH) noexcept {
    guarded(err::MakeWebPic, [&] { io::makeWebPic(src, dst, maxW, maxH); });
    return 0;
}

int32_t CVX_GetNewRGBAWidth(void) noexcept {
    return io::newRGBAWidth();
}
int32_t CVX_GetNewRGBAHeight(void) noexcept {
    return io::newRGBAHeight();
}
// No length comes with dst, so the caller has to size it beforehand from CVX_GetNewRGBAWidth and
// CVX_GetNewRGBAHeight.
void CVX_GetNewRGBA32(uint8_t* dst) noexcept {
    io::getNewRGBA32(dst);
}
void CVX_GetNewRGBA24(uint8_t* dst) noexcept {
    io::getNewRGBA24(dst);
}
void CVX_GetResizedNewRGBA24(uint8_t* dst, int32_t w, int32_t h) noexcept {
    guarded(err::GetResizedNewRGBA24, [&] { io::getResizedNewRGBA24(dst, w, h); });
}
int32_t CVX_SetInNewRGBA(void) noexcept {
    return io::setInNewRGBA();
}
void CVX_DeleteNewRGBA(void) noexcept {
    guarded(err::DeleteNewRGBA, [] { io::deleteNewRGBA(); });
}

} // extern "C"
