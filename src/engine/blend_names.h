// Names and numbers of the 38 layer blend modes. Matching is exact: case and spaces count.
#pragma once

#include <cstdint>

namespace cvx {

// Number of the blend mode called `name` (NULL counts as ""); 0 ("Normal") when no name matches.
int32_t blendModeNumber(const char* name) noexcept;
// Name of blend mode `mode`, or nullptr outside 0..37.
const char* blendModeName(int32_t mode) noexcept;

} // namespace cvx
