#include "LibApp/Random.h"

namespace {
u32 g_state = 1;
}

void SeedRandom(u32 seed) { g_state = seed; }

u32 Random15() {
  g_state = g_state * 214013u + 2531011u;
  return (g_state >> 16) & 0x7FFF;
}
