// The sound services the frame calls. Sound output is not built yet:
// sound is unavailable and the per-frame services have nothing to do.
#pragma once
#include "LibApp/Types.h"

// 1 when sound output started; the services skip their work while it is 0.
extern u32 SoundAvailable;

// Once per frame with the clamped elapsed time: voice ducking.
void UpdateVoicePlaybackFade(u32 elapsedMs);
// Once per frame: plays the system sound effect requested during the frame.
void FlushSystemSe();
