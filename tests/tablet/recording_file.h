// Writes a recording for CORVEX_TABLET_REPLAY into the test's temporary directory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace cvxtest {

inline std::string writeRecording(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return path;
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path;
}

// Points CORVEX_TABLET_REPLAY at a recording of `text`.
inline void replay(const std::string& name, const std::string& text) {
    setenv("CORVEX_TABLET_REPLAY", writeRecording(name, text).c_str(), 1);
}

} // namespace cvxtest
