// Scanners through the SANE library, driven in a helper process (corvex-scand), so a
// backend that hangs or crashes never takes the host with it. Every call starts one helper,
// which runs the library from sane_init to sane_exit, answers once and exits; nothing stays
// open between calls. What the engine keeps (the chosen device and the option list) belongs
// to its caller.
//
// A helper that goes quiet (no byte of its answer) for the stall limit is killed and the
// call fails; after a whole answer it gets a few seconds to close the device, then is
// killed too. The limit is CORVEX_SCAN_TIMEOUT seconds (environment, read at each call;
// 1-86400, default 120: long enough for a lamp to warm up).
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
// not start or the helper fails (`out` is then empty).
bool listDevices(std::vector<std::string>& out) noexcept;

// Scans one picture from `device` ("" is the first device listed; a named device must be
// listed) after setting `options` in order, into `target` as RGBA32 with alpha 255. Strings
// are set as given, integers and fixed-point values from decimal text, booleans from
// yes/no/true/false/1/0. False, with nothing delivered, when the device is missing, an
// option is unknown, inactive or refused, a frame is of a kind or depth this does not
// read, the device reports anything but the end of the data, or the helper fails, stalls
// or answers out of form.
bool scan(const std::string& device, const std::vector<Option>& options, RGBASink& target) noexcept;

// Where the helper is: set by tests (empty goes back to the default search: beside the
// shared library, then the installed helper folder relative to it).
void setScanHelperPath(const std::string& path);
std::string scanHelperPath();

} // namespace cvx::platform::scanner
