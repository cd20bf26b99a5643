#include "Game/EngineContext.h"
#include "Game/SoundControl/SoundServices.h"

u32& SoundAvailable() { return Engine().sound->available; }

// Nothing plays while sound output is unavailable.
void UpdateVoicePlaybackFade(u32) {}
void FlushSystemSe() {}
