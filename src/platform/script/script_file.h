// Script files: a saved script with the size and start colour of the picture it renders.
//
// Layout (every field a little-endian int32):
//   0  "CVXS"           4  version 1        8  effect count 0..64   12  zero
//   16 width 1..10000   20 height 1..10000  24 start colour, bytes blue, green, red, alpha
//   28 zero
// then per effect: its number, a value count k (0..29) and k values, for value indexes
// 3 .. k + 2. The file ends after the last effect. Any defect (short or long file, magic,
// version, a field out of range, an effect number no effect answers to) rejects the whole
// file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cvx::platform::script {

inline constexpr std::size_t kScriptHeaderSize = 32;
inline constexpr int32_t kScriptVersion = 1;
inline constexpr int32_t kMaxScriptEffects = 64;
inline constexpr int32_t kMaxScriptValues = 29;
inline constexpr int32_t kMaxScriptSide = 10000;

struct ScriptFileEffect {
    int32_t number = 0;
    std::vector<int32_t> values; // for indexes 3, 4, ...
};

struct ScriptFile {
    int32_t width = 1, height = 1;
    uint8_t start[4] = {0, 0, 0, 0}; // blue, green, red, alpha
    std::vector<ScriptFileEffect> effects;
};

// The file's bytes; empty when the script breaks a limit above or memory runs out.
std::vector<uint8_t> encodeScript(const ScriptFile& script) noexcept;
// Parses a whole file; false (and `out` untouched) for any defect.
bool decodeScript(const uint8_t* bytes, std::size_t size, ScriptFile& out) noexcept;
// Writes the file, replacing one of that name; false when it cannot be written.
bool writeScriptFile(const char* path, const ScriptFile& script) noexcept;
// Reads and parses a file; false for a null path, an unreadable or defective file.
bool readScriptFile(const char* path, ScriptFile& out) noexcept;

// Session side (see script.h):
// The session's script becomes the file's effects, all enabled, with its size and start
// colour; false (the session as it was) without a session or for a defective file.
bool loadScriptFromFile(const char* path) noexcept;
// Readies rendering of the loaded script (nothing is kept between renderings).
void initBuffers() noexcept;
// The file's 32-byte header into `header`, after checking the whole file; false otherwise.
bool readScriptHeaderFromFile(const char* path, uint8_t header[kScriptHeaderSize]) noexcept;
// Renders the loaded script: fills the width x height BGRA image with the start colour and
// runs the effects on it. False without a session or a loaded file, for a null image or one
// whose size is not the loaded script's, or when an effect fails.
bool executeScript(uint8_t* bgra, int32_t width, int32_t height) noexcept;

// The directory holding the shipped scripts: CORVEX_SCRIPT_DIR when set and not empty, else
// the installation's data directory for corvex, found from where the loaded library lies.
// Empty when neither can be had. Looked up on every call.
std::string shippedScriptDir() noexcept;

} // namespace cvx::platform::script
