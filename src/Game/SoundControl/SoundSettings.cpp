/*
 * Forwards every sound setting to the system information object, which is fetched again on each
 * call. Nothing is cached here, so a changed setting shows in the next volume or mute query.
 */
#include "Game/SoundControl/SoundSettings.h"

#include "Game/SystemOption/SystemInf.h"

bool SystemInfSoundSettings::IsSoundOn(u32 bit) { return GetSystemInf().IsSoundOn(bit); }
void SystemInfSoundSettings::SetSoundOn(u32 bit, bool on) { GetSystemInf().SetSoundOn(bit, on); }
i32 SystemInfSoundSettings::GetVolume(u32 index) { return GetSystemInf().GetVolume(index); }
bool SystemInfSoundSettings::IsCharaVoiceOn(u32 category) { return GetSystemInf().IsCharaVoiceOn(category); }
i32 SystemInfSoundSettings::GetCharaVoiceVolume(u32 category) { return GetSystemInf().GetCharaVoiceVolume(category); }
u32 SystemInfSoundSettings::GetVoiceFadeTime() { return GetSystemInf().GetVoiceFadeTime(); }
