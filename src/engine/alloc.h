// The engine's one allocation helper. Every engine buffer is a Buffer<T>: an owning,
// move-only block that is null when empty and null again after every reset. Allocation
// never throws unless asked to; sizes are computed in size_t with overflow checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace cvx {

namespace alloc {
// Raw allocation behind every Buffer: nullptr on exhaustion, on overflow or when the
// test seam below says so. `zero` asks for zero-filled memory.
void* allocateBytes(std::size_t bytes, bool zero) noexcept;
void freeBytes(void* p) noexcept;

// Test seam, inert unless armed: after `successes` further allocations succeed, every
// allocation fails until disarm(). Used by tests to reach out-of-memory paths.
void armFailure(long successes) noexcept;
void disarm() noexcept;
} // namespace alloc

// Multiplies sizes, returning false on overflow of size_t.
inline bool checkedMul(std::size_t a, std::size_t b, std::size_t& out) noexcept {
    return !__builtin_mul_overflow(a, b, &out);
}

template <class T> class Buffer {
  public:
    Buffer() noexcept = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&& o) noexcept : p_(std::exchange(o.p_, nullptr)), n_(std::exchange(o.n_, 0)) {}
    Buffer& operator=(Buffer&& o) noexcept {
        if (this != &o) {
            reset();
            p_ = std::exchange(o.p_, nullptr);
            n_ = std::exchange(o.n_, 0);
        }
        return *this;
    }
    ~Buffer() { reset(); }

    // Replaces the contents with `count` zero-filled elements. Returns false (and leaves
    // the buffer empty) when the memory cannot be had; a count of 0 leaves it empty and
    // succeeds.
    bool allocate(std::size_t count) noexcept { return allocateImpl(count, true); }
    // Same, but the contents are left uninitialised for callers that fill every element.
    bool allocateUninitialised(std::size_t count) noexcept { return allocateImpl(count, false); }
    // Replaces the contents with `count` elements whose every byte is `byte`.
    bool allocateFilled(std::size_t count, unsigned char byte) noexcept {
        if (!allocateImpl(count, byte == 0)) return false;
        if (byte != 0 && p_) std::memset(p_, byte, n_ * sizeof(T));
        return true;
    }
    // Throwing form for bodies that run inside a guard: exhaustion becomes std::bad_alloc.
    void allocateOrThrow(std::size_t count) {
        if (!allocate(count)) throw std::bad_alloc();
    }
    void allocateFilledOrThrow(std::size_t count, unsigned char byte) {
        if (!allocateFilled(count, byte)) throw std::bad_alloc();
    }

    void reset() noexcept {
        alloc::freeBytes(p_);
        p_ = nullptr;
        n_ = 0;
    }

    T* data() noexcept { return p_; }
    const T* data() const noexcept { return p_; }
    std::size_t size() const noexcept { return n_; }
    std::size_t bytes() const noexcept { return n_ * sizeof(T); }
    bool empty() const noexcept { return p_ == nullptr; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    T& operator[](std::size_t i) noexcept { return p_[i]; }
    const T& operator[](std::size_t i) const noexcept { return p_[i]; }

  private:
    bool allocateImpl(std::size_t count, bool zero) noexcept {
        reset();
        if (count == 0) return true; // nothing to hold: stays null
        std::size_t bytes = 0;
        if (!checkedMul(count, sizeof(T), bytes)) return false;
        p_ = static_cast<T*>(alloc::allocateBytes(bytes, zero));
        if (!p_) return false;
        n_ = count;
        return true;
    }

    T* p_ = nullptr;
    std::size_t n_ = 0;
};

} // namespace cvx
