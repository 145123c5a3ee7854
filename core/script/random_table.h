#pragma once
// The fixed pseudo-random numbers of the rules: level-up gains and the mixing
// of statistics in saved games come from one constant table of 500 values,
// the same in every installation.
#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int32_t kRandomTableSize = 500;

extern const std::array<int16_t, kRandomTableSize> kRandomTable;

// The entry at (a + b) modulo 500; a negative sum wraps to its non-negative
// remainder, so (-1, 0) gives the last entry.
int16_t RandomTableValue(int32_t a, int32_t b);
