// The engine's one pseudo-random generator: a 15-bit linear congruential
// generator (0..32767). Start-up seeds it from the time; tests seed it.
#pragma once
#include "LibApp/Types.h"

void SeedEngineRandom(u32 seed);
// The next number, 0..32767.
u32 EngineRandom();
