/*
 * Keeps the generator's state in the live context, so a new context restarts the sequence.
 */
#include "LibApp/Random.h"

#include "LibApp/LibAppContext.h"

void SeedEngineRandom(u32 seed) { LibApp().randomState = seed; }

u32 EngineRandom() { return NextEngineRandom(&LibApp().randomState); }
