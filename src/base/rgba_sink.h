// Where a picture made below the engine goes (a decoded file, a screen capture, a scan):
// asked once, when the size is known, for width x height x 4 writable bytes (nullptr stops
// the work). The producer fills every byte on success; after a failure the memory holds
// nothing useful.
#pragma once

#include <cstdint>

namespace cvx {

class RGBASink {
  public:
    virtual uint8_t* allocate(int32_t width, int32_t height) noexcept = 0;

  protected:
    ~RGBASink() = default;
};

} // namespace cvx
