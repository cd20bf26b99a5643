// The scenario's sound commands over the live sound manager.
#pragma once
#include "LibApp/Types.h"

// op 0 stop, 1 play, 2 set volume; time ms; volume 0..256.
bool SoundCommand(u32 op, i32 number, u32 character, bool loop, u32 time, i32 volume, u32 bank);
bool BgmCommand(u32 op, i32 number, bool loop, u32 time, i32 volume);
bool SeCommand(u32 op, i32 number, bool loop, u32 time, i32 volume);
bool VoiceCommand(u32 op, i32 number, u32 character, bool loop, u32 time);
// 0 none or error, 1 stopped, 2 playing, 3 fading.
i32 GetSoundStatus(i32 number, u32 bank);
bool IsBgmPlaying(i32 number);
bool IsSePlaying(i32 number);
bool IsVoicePlaying(i32 number);
bool StopOtherVoices(u32 keep, u32 time);
