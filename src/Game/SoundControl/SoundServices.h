// The sound services the frame calls. Sound output is not built yet:
// sound is unavailable and the per-frame services have nothing to do.
#pragma once
#include "LibApp/Types.h"

// 1 when sound output started; the services skip their work while it is 0.
u32& SoundAvailable();

// The sound services' state, held by the engine context.
struct SoundState {
  u32 available = 0;
};

// Once per frame with the clamped elapsed time: voice ducking.
void UpdateVoicePlaybackFade(u32 elapsedMs);
// Once per frame: plays the system sound effect requested during the frame.
void FlushSystemSe();
