// The sound vocabulary of the scenario: banks, volume types, play, stop and
// fade helpers and the merge filter of a restored scene state.
#pragma once
#include "LibApp/Types.h"

class SoundManager;
class SoundObject;

enum SoundBank : u32 { kBankBgm = 0, kBankSe = 1, kBankVoice = 2, kBankCgVoice = 3 };
inline constexpr u32 kFadeModuleKey = 1;

inline u32 MakeSoundId(u32 bank, u32 number) { return (bank << 24) | ((number - 1) & 0xFFFFFF); }

bool RegisterSoundBanks(SoundManager* manager);
bool RegisterSoundTypes(SoundManager* manager);

bool PlaySound(SoundManager* manager, u32 id, u32 file, u32 character, u32 time, bool loop, bool force);
bool StopSound(SoundManager* manager, u32 id, u32 time);
bool StopBank(SoundManager* manager, u32 bank, u32 time);
bool StartFade(SoundManager* manager, SoundObject* object, u32 time, i32 end, bool stopAtEnd);
bool FadeInObject(SoundObject* object, u32 time);
bool FadeOutObject(SoundObject* object, u32 time);
bool IsFading(SoundManager* manager, SoundObject* object);

// user points to RestoreFilterParam.
struct RestoreFilterParam {
  u32 mask;
  u32 time;
};
SoundObject* RestoreSoundObjectFilter(SoundManager* manager, u32 phase, SoundObject* existing, SoundObject* loaded,
                                      void* user);
