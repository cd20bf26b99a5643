#include "Game/SoundControl/SoundServices.h"

u32 SoundAvailable = 0;

// Nothing plays while sound output is unavailable.
void UpdateVoicePlaybackFade(u32) {}
void FlushSystemSe() {}
