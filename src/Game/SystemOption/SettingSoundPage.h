// The settings dialog's sound page "サウンド": the five volumes, which sound
// types play, how the music is lowered under voices and two voice options.
// Unlike the other pages it previews at once: a moved volume slider and a
// switched music or sound-effect box reach the live settings and the sound
// manager. The mixer snapshot lets cancel put the output lines back.
#pragma once
#include <memory>
#include <vector>

#include "Game/SystemOption/SettingListProp.h"
#include "LibGame/Mixer01.h"

constexpr i32 kSoundPageId = 1;
constexpr u32 kSoundPageTemplate = 138;

// Controls of the sound page.
constexpr i32 kSoundMusicSlider = 1026, kSoundEffectSlider = 1027, kSoundVoiceSlider = 1028,
              kSoundSystemSlider = 1029, kSoundUnderVoiceSlider = 1030, kSoundFadeTimeSlider = 1031;
constexpr i32 kSoundMusicOn = 1059, kSoundEffectOn = 1060, kSoundVoiceOn = 1061, kSoundSystemOn = 1063;
constexpr i32 kSoundVoiceBgmFade = 1160, kSoundWaitFade = 1161, kSoundStopVoiceOnPage = 1273,
              kSoundCgVoiceAuto = 1051;
constexpr i32 kSoundMusicText = 1164, kSoundUnderVoiceText = 1163, kSoundEffectText = 1165,
              kSoundVoiceText = 1166, kSoundSystemText = 1167, kSoundFadeTimeText = 1170;

// The mixer's speakers line and every wave-out line with their volumes.
struct SettingMixerSnapshot {
  std::unique_ptr<CMixerHandy> speakers;
  u32 speakersVolume = 0;
  std::vector<std::unique_ptr<CMixerHandy>> waveOut;
  std::vector<u32> waveOutVolumes;
  std::vector<bool> waveOutHasVolume;

  // Takes it again (nothing in the settings-only mode or without sound).
  void Take(bool settingsOnly);
  void Release();
  // Cancel: each wave-out line with a volume back to its recorded volume.
  void Restore();
};

extern const SettingHelpRow kSoundPageHelp[];

// Fade-time slider steps (100 ms each from 500 ms) from and to milliseconds.
i32 FadeTimeToStep(u32 ms);
u32 FadeStepToTime(i32 step);

bool SoundPageProc(plat::WindowHandle page, ListPropPageMessage message, const plat::DialogEvent* event, void* user);
