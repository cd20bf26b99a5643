#include "Game/SoundControl/SoundServices.h"

#include "Game/EngineContext.h"

u32& SoundAvailable() { return Engine().sound->available; }

// Nothing plays while sound output is unavailable.
void UpdateVoicePlaybackFade(u32) {}
void FlushSystemSe() {}
