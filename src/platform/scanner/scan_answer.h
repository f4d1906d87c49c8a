// What the scanner helper, corvex-scand, writes on descriptor 3: one header, then the body
// its kind names. The helper and the library are built together, so fields are in host
// order.
//
//   kind 0 (failed):   nothing follows.
//   kind 1 (devices):  `a` names, each a uint32 length (at most kMaxDeviceName) and its bytes.
//   kind 2 (picture):  `a` x `b` RGBA32 pixels, rows top to bottom, alpha 255.
#pragma once

#include <cstdint>

namespace cvx::platform::scanner {

struct AnswerHeader {
    char magic[8]; // "CVXSCAN1"
    uint32_t kind;
    uint32_t a;
    uint32_t b;
};
inline constexpr char kAnswerMagic[8] = {'C', 'V', 'X', 'S', 'C', 'A', 'N', '1'};
inline constexpr uint32_t kAnswerFailed = 0, kAnswerDevices = 1, kAnswerPicture = 2;
inline constexpr int kAnswerFd = 3;

inline constexpr uint32_t kMaxDevices = 4096;
inline constexpr uint32_t kMaxDeviceName = 4096;
// Bytes of one scanned picture, as the transfer image takes it.
inline constexpr uint64_t kMaxPictureBytes = 0x7FFFFFFF;

} // namespace cvx::platform::scanner
