// A reader sink for tests: the result sits between guard bytes, and the memory starts filled
// with a chosen byte, so that a reader writing outside its image or leaving bytes of it
// unwritten shows in the plain build as well as under the sanitizers.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/imaging/codecs.h"

namespace iotest {

class CanarySink final : public cvx::RGBASink {
  public:
    static constexpr std::size_t kGuard = 64;
    static constexpr uint8_t kCanary = 0xC3;

    explicit CanarySink(uint8_t fill = 0xA5) : fill_(fill) {}
    uint8_t* allocate(int32_t width, int32_t height) noexcept override {
        ++calls;
        this->width = width;
        this->height = height;
        const std::size_t n = std::size_t(width) * std::size_t(height) * 4;
        memory_.assign(n + 2 * kGuard, kCanary);
        std::memset(memory_.data() + kGuard, fill_, n);
        return memory_.data() + kGuard;
    }
    // True when nothing outside the image was written.
    bool guardsIntact() const {
        if (memory_.empty()) return true;
        for (std::size_t i = 0; i < kGuard; ++i)
            if (memory_[i] != kCanary || memory_[memory_.size() - 1 - i] != kCanary) return false;
        return true;
    }
    std::vector<uint8_t> pixels() const {
        if (memory_.empty()) return {};
        return std::vector<uint8_t>(memory_.begin() + kGuard, memory_.end() - kGuard);
    }
    int calls = 0;
    int32_t width = 0, height = 0;

  private:
    uint8_t fill_;
    std::vector<uint8_t> memory_;
};

} // namespace iotest
