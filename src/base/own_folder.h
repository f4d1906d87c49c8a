// Where the library was loaded from, so the files it ships (helper programs, data) are found
// relative to it and a moved install keeps working.
#pragma once

#include <string>

namespace cvx {

// The folder of the file that holds this code (libcorvex.so, or the program it is linked
// into), without a trailing '/'; "" when the loader cannot tell.
std::string ownFolder();

} // namespace cvx
