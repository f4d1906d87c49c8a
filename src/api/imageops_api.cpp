// Exports: library start-up, work buffers and geometric transforms.
#include "corvex/corvex.h"
#include "imageops/library.h"

using namespace cvx;

extern "C" {

int32_t CVX_IPLInit(int32_t) noexcept {
    return imageops::startLibraries();
}
int32_t CVX_IPLExit(void) noexcept {
    return imageops::stopLibraries();
}

} // extern "C"
