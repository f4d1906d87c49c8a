// The recorded-packet format: a text file of lines, fields separated by blanks.
//
//   # comment (to the end of the line); blank lines are ignored
//   pressure MIN MAX            the pressure axis (signed 32-bit, MAX > MIN), before any packet
//   packet STATUS X Y PRESSURE  STATUS, PRESSURE unsigned 32-bit; X, Y signed 32-bit pixels
//   end                         closes the current batch (two ends in a row: an empty batch)
//
// Packets after the last `end` form a last batch. Numbers are decimal, or hexadecimal after
// 0x (unsigned fields only). Each fetch or discard of the source takes the next batch.
#pragma once

#include <string_view>
#include <vector>

#include "platform/tablet/device.h"

namespace cvx::platform::tablet {

struct Recording {
    PressureAxis axis;
    std::vector<std::vector<Packet>> batches;
};

// False (and `out` emptied) for an unknown word, a bad number or field count, a packet
// before the pressure line, a second pressure line, no pressure line or MAX <= MIN.
bool parseRecording(std::string_view text, Recording& out) noexcept;

} // namespace cvx::platform::tablet
