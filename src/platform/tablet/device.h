// Tablet providers: a source of pen packets with a pressure axis. Two providers exist, a
// recorded-packet source (text files, for tests and demonstrations) and the Linux input
// devices through libevdev; the tablet subsystem picks one when it opens a context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace cvx::platform::tablet {

// One pen sample, laid out as the tablet subsystem stores it (16 bytes).
struct Packet {
    uint32_t status = 0;   // bit 4 (16): the eraser end; bit 0 (1): the tool left proximity
    int32_t x = 0;         // screen pixels
    int32_t y = 0;         // screen pixels, growing downward
    uint32_t pressure = 0; // raw value on the pressure axis
};
static_assert(sizeof(Packet) == 16);

inline constexpr uint32_t kStatusLeftProximity = 1;
inline constexpr uint32_t kStatusEraser = 16;

struct PressureAxis {
    int32_t min = 0;
    int32_t max = 0;
};

class Device {
  public:
    virtual ~Device() = default;
    virtual PressureAxis pressureAxis() const noexcept = 0;
    // Takes the next packets that arrived, at most `max` of them, into `out`; the count.
    virtual std::size_t fetch(Packet* out, std::size_t max) noexcept = 0;
    // Drops the packets that arrived, at most `max`; the count dropped.
    virtual std::size_t discard(std::size_t max) noexcept = 0;
};

// The recorded-packet source read from the file at `path` (format in recording.h); null
// when the file cannot be read or is not a valid recording.
std::unique_ptr<Device> openRecording(const char* path) noexcept;

// The first pen device among /dev/input/eventN, with positions scaled to a screen of
// `screenWidth` x `screenHeight` pixels (0 x 0: device units). Null when libevdev cannot be
// loaded or no device qualifies; a later call tries the load again.
std::unique_ptr<Device> openInputDevice(int32_t screenWidth, int32_t screenHeight) noexcept;

// Test seam: the file name under which libevdev is loaded (nullptr restores the default).
// Only calls made before the library was first loaded are affected.
void setInputLibraryName(const char* name) noexcept;

} // namespace cvx::platform::tablet
