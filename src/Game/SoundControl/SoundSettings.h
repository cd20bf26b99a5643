// The sound settings the sound logic reads and switches: the switch bits,
// the five volumes, the per-category voice switches and volumes and the
// duck fade time of the system settings record.
#pragma once
#include "LibApp/Types.h"

class SoundSettings {
 public:
  // Switch bits.
  static constexpr u32 kBgm = 0;
  static constexpr u32 kSe = 1;
  static constexpr u32 kVoice = 2;
  static constexpr u32 kSystemSe = 3;
  static constexpr u32 kVoiceBgmFade = 4;  // lower the music while a voice plays
  // Volume indexes.
  static constexpr u32 kBgmVolume = 0;
  static constexpr u32 kSeVolume = 1;
  static constexpr u32 kVoiceVolume = 2;
  static constexpr u32 kSystemSeVolume = 3;
  static constexpr u32 kDuckedBgmVolume = 4;

  virtual ~SoundSettings() = default;
  virtual bool IsSoundOn(u32 bit) = 0;
  virtual void SetSoundOn(u32 bit, bool on) = 0;
  // 0..255.
  virtual i32 GetVolume(u32 index) = 0;
  virtual bool IsCharaVoiceOn(u32 category) = 0;
  virtual i32 GetCharaVoiceVolume(u32 category) = 0;
  // Milliseconds.
  virtual u32 GetVoiceFadeTime() = 0;
};

// The live system settings record behind that interface.
class SystemInfSoundSettings : public SoundSettings {
 public:
  bool IsSoundOn(u32 bit) override;
  void SetSoundOn(u32 bit, bool on) override;
  i32 GetVolume(u32 index) override;
  bool IsCharaVoiceOn(u32 category) override;
  i32 GetCharaVoiceVolume(u32 category) override;
  u32 GetVoiceFadeTime() override;
};
