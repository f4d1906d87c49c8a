// Exports: video recording.
#include "corvex/corvex.h"
#include "io/video.h"

using namespace cvx;

extern "C" {

void* CVX_CreateAVI(const char* path, int32_t periodMs) noexcept {
    return io::createAVI(path, periodMs);
}
// No handle is passed to this or CVX_CloseAVI, although CVX_CreateAVI returns a pointer, so both
// act on recording state that the io code keeps itself.
int32_t CVX_WriteAVI(const char* path) noexcept {
    return io::writeAVI(path);
}
int32_t CVX_CloseAVI(void) noexcept {
    return io::closeAVI();
}
int32_t CVX_SetAVICodec(const char* name) noexcept {
    return io::setAVICodec(name);
}
const char* CVX_GetAVICodec(void) noexcept {
    return io::aviCodec();
}

} // extern "C"
