// Shared sound helpers: volume to attenuation, the sound error box, the
// split of scenario voice ids, one-call pack playback and the system-sound
// request of a frame.
#pragma once
#include "LibApp/Types.h"
#include "Platform/Handles.h"

class StreamPlayer;

// 0..255 to hundredths of a decibel: -10000 at 0 and below, 0 from 255.
i32 VolumeToAttenuation(i32 v);
// A volume slider: range 0..255, page size 51, a tick every 43; nothing for
// a window that is not a trackbar.
void InitVolumeTrackbar(plat::WindowHandle window);
// action 1 open, 2 play; muted adds the channel line.
void ShowSoundError(u32 action, const char* label, i32 number, const char* channel, bool muted);
// The text ShowSoundError shows.
void FormatSoundError(char* out, u32 size, u32 action, const char* label, i32 number, const char* channel, bool muted);
inline u32 GetVoiceCharacter(u32 voiceId) { return voiceId / 100000; }
inline u32 GetVoiceNumber(u32 voiceId) { return voiceId % 100000; }
// 0 played (or no sound), 1 open failed, 2 play failed.
i32 PlayPackEntry(StreamPlayer* player, const char* packPath, u32 entry, i32 volume, u32 loop);

// n 0..5: the first request of a frame wins.
bool RequestSystemSe(i32 n);
// Once per frame after the tasks: plays the pending request and clears it.
bool FlushSystemSe();
