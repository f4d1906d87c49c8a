/*
 * Advances one 32-bit generator state kept in the brush state and fills byte tables from it. A
 * table build reseeds before it checks its arguments, so even a refused build restarts the
 * sequence for whoever draws next.
 */
#include "brush/random.h"

#include "base/error_texts.h"
#include "base/last_error.h"
#include "brush/settings.h"

namespace cvx::brush {

void seedRandom(uint32_t seed) noexcept {
    brushState().randomState = seed;
}

int32_t drawRandom() noexcept {
    uint32_t& s = brushState().randomState;
    s = s * 214013u + 2531011u;
    return static_cast<int32_t>((s >> 16) & 32767u);
}

void makeRandArrayByte(RandomBytes& table, int32_t modulus, int32_t length) noexcept {
    seedRandom(brushState().randomSeed);
    if (length <= 0 || modulus <= 0) {
        setLastError(err::MakeRandArrayByte);
        return;
    }
    const std::size_t n = static_cast<std::size_t>(length);
    if (table.bytes.size() != n && !table.bytes.allocateUninitialised(n)) {
        setLastError(err::MakeRandArrayByte);
        return;
    }
    uint8_t* out = table.bytes.data();
    // With modulus 1000 a draw of 1999 leaves 999, which is stored as 231.
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(drawRandom() % modulus);
    table.length = length;
}

void deleteRandArrayByte(RandomBytes& table) noexcept {
    table.bytes.reset();
}

} // namespace cvx::brush
