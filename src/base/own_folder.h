// Where the library was loaded from, so the files it ships (helper programs, data) are found
// relative to it and a moved install keeps working.
#pragma once

#include <string>

namespace cvx {

// The folder of the file that holds this code (libcorvex.so, or the program it is linked
// into), without a trailing '/'; "" when the loader cannot tell.
std::string ownFolder();

// The program `name` shipped with the library: beside it (the build tree), else in the
// installed program folder relative to it, so a moved install keeps working; "" when the
// loader cannot tell.
std::string shippedProgram(const char* name);

} // namespace cvx
