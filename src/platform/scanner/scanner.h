// Scanners through the SANE library. Every call starts the library and ends it before
// returning, so nothing stays open between calls; what the engine keeps (the chosen device
// and the option list) belongs to its caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/rgba_sink.h"

namespace cvx::platform::scanner {

// One device option to set before scanning, as the user wrote it.
struct Option {
    std::string name, value;
};

// Parses "name=value" items separated by ';' (empty items skipped). False, with `out`
// untouched, when an item has no '=' or no name. NULL or "" is the empty list.
bool parseOptions(const char* text, std::vector<Option>& out);

// The names of the devices the library lists, in its order; false when the library does
// not start (`out` is then empty).
bool listDevices(std::vector<std::string>& out) noexcept;

// Scans one picture from `device` ("" is the first device listed; a named device must be
// listed) after setting `options` in order, into `target` as RGBA32 with alpha 255. Strings
// are set as given, integers and fixed-point values from decimal text, booleans from
// yes/no/true/false/1/0. False, with nothing delivered, when the device is missing, an
// option is unknown, inactive or refused, a frame is of a kind or depth this does not
// read, or the device reports anything but the end of the data.
bool scan(const std::string& device, const std::vector<Option>& options, RGBASink& target) noexcept;

} // namespace cvx::platform::scanner
