#include "Game/SoundControl/SoundSettings.h"

#include "Game/SystemOption/SystemInf.h"

bool SystemInfSoundSettings::IsSoundOn(u32 bit) { return SystemInf::IsSoundOn(bit); }
void SystemInfSoundSettings::SetSoundOn(u32 bit, bool on) { SystemInf::SetSoundOn(bit, on); }
i32 SystemInfSoundSettings::GetVolume(u32 index) { return SystemInf::GetVolume(index); }
bool SystemInfSoundSettings::IsCharaVoiceOn(u32 category) { return SystemInf::IsCharaVoiceOn(category); }
i32 SystemInfSoundSettings::GetCharaVoiceVolume(u32 category) { return SystemInf::GetCharaVoiceVolume(category); }
u32 SystemInfSoundSettings::GetVoiceFadeTime() { return SystemInf::GetVoiceFadeTime(); }
