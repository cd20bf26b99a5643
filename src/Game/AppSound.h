// Sound at start-up and shut-down: the device, the sound-available flag,
// the player's one message when the game runs silent, the silent stream, the
// sound context over the real output, and the system sound effects.
#pragma once
#include "LibApp/Types.h"

// Never fails: without sound the game runs silent. Returns 1.
u32 InitSound();
// The six system sound effects (a failure is traced and the game goes on).
void LoadSystemSounds();
void ReleaseSystemSounds();
// Deletes the live scene's sound objects.
void ReleaseLiveSound();
// Deletes the sound objects, stops the silent stream and waits for its
// thread, then releases the sound context and the device.
void StopSound();
