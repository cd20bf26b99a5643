// The engine's one random generator: a 15-bit linear congruential generator.
#pragma once
#include "LibApp/Types.h"

void SeedRandom(u32 seed);
// 0..32767.
u32 Random15();
