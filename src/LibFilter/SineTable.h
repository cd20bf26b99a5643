// The sine of the wave filters: 1,024 entries, sin(2 pi i / 1024) x 2^30
// truncated toward zero. An angle in 1/65536 of a turn selects (angle >> 6) & 1023.
#pragma once
#include "LibApp/Types.h"

constexpr u32 kSineTableSize = 1024;
extern const i32 (&SineTable)[kSineTableSize];

// Upper 32 bits of the signed 64-bit product.
inline i32 MulHi(i32 a, i32 b) { return static_cast<i32>((static_cast<i64>(a) * b) >> 32); }
