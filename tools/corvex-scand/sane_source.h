// The helper's SANE side. Each call runs the library from sane_init to sane_exit and sends
// its answer before the device is cancelled and closed and before the library ends.
#pragma once

#include <string>
#include <vector>

#include "answer.h"
#include "platform/scanner/scanner.h"

namespace cvx::scand {

// The names of the devices the library lists, in its order.
void listDevices(Answer& answer) noexcept;

// One picture from `device` ("" the first listed) after setting `options` in order: GRAY or
// RGB frames, or three single-colour frames in any order, at depths 1, 8 and 16, read to
// the end of the data. Anything else is a failure.
void scan(const std::string& device, const std::vector<platform::scanner::Option>& options,
          Answer& answer) noexcept;

} // namespace cvx::scand
