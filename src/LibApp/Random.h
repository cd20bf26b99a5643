// The engine's one pseudo-random generator: a 15-bit linear congruential
// generator (0..32767). Start-up seeds it from the time; tests seed it.
#pragma once
#include "LibApp/Types.h"

void SeedEngineRandom(u32 seed);
// The next number, 0..32767.
u32 EngineRandom();
// One step of the same generator on a state of the caller's own (the
// unseeded generator starts from state 1).
constexpr u32 kEngineRandomInitialState = 1;
inline u32 NextEngineRandom(u32* state) {
  *state = *state * 214013u + 2531011u;
  return (*state >> 16) & 0x7FFFu;
}
