// The brush random source and the random byte tables built from it.
//
// One linear congruential generator serves all brush code and nothing else: seeding sets the
// state, each draw advances it (state * 214013 + 2531011, modulo 2^32) and yields bits 16-30
// of the new state, 0..32767. The order of draws is part of the painting result: equal
// settings and seed paint equal dabs.
#pragma once

#include <cstdint>

#include "engine/state.h"

namespace cvx::brush {

inline constexpr int32_t kRandomTableLength = 1000000;

// Sets the generator state.
void seedRandom(uint32_t seed) noexcept;
// One draw, 0..32767.
int32_t drawRandom() noexcept;

// Reseeds with the stored seed and fills `table` with `length` bytes, each the low 8 bits of
// draw % modulus. Storage of a different length is replaced; the length is recorded only on
// success. Failures store "MakeRandArrayByte Excpt" and leave the length as it was.
void makeRandArrayByte(RandomBytes& table, int32_t modulus, int32_t length) noexcept;
// Frees the table's storage (its length stays recorded until the next build).
void deleteRandArrayByte(RandomBytes& table) noexcept;

// Byte i of a table with wrap-around: tables are read modulo their length.
inline uint8_t tableByte(const RandomBytes& t, uint64_t i) noexcept {
    return t.bytes[static_cast<std::size_t>(i % t.bytes.size())];
}

} // namespace cvx::brush
