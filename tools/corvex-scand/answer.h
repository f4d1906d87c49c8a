// The helper's one answer, written on descriptor 3 the moment it is known, so a backend
// that hangs while cancelling or closing cannot hold it back. The first of picture(),
// devices() and fail() sends; later calls do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/rgba_sink.h"

namespace cvx::scand {

class Answer final : public RGBASink {
  public:
    // The picture's pixels, width x height x 4 bytes, for the scan to fill.
    uint8_t* allocate(int32_t width, int32_t height) noexcept override;
    // Sends the filled picture.
    void picture() noexcept;
    void devices(const std::vector<std::string>& names) noexcept;
    void fail() noexcept;

  private:
    bool send(uint32_t kind, uint32_t a, uint32_t b, const std::vector<uint8_t>& body) noexcept;
    bool sent_ = false;
    int32_t width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
};

} // namespace cvx::scand
