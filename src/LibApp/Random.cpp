#include "LibApp/Random.h"

namespace {

u32 g_state = kEngineRandomInitialState;

}  // namespace

void SeedEngineRandom(u32 seed) { g_state = seed; }

u32 EngineRandom() { return NextEngineRandom(&g_state); }
