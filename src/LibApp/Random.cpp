#include "LibApp/Random.h"

namespace {

u32 g_state = 1;

}  // namespace

void SeedEngineRandom(u32 seed) { g_state = seed; }

u32 EngineRandom() {
  g_state = g_state * 214013u + 2531011u;
  return (g_state >> 16) & 0x7FFFu;
}
