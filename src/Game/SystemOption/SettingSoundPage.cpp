/*
 * Builds the sound controls, fills them from the working settings and writes each slider or box
 * change straight back. SoundPageProc is the entry: on Init it builds before it fills, because
 * Fill finds the controls by id, and it then sends scrolls to the fade time or a volume and checks
 * to OnCheck. Volumes and the music and effect boxes also reach the record, if there is one, and
 * outside the settings-only mode the sound manager. Apart from the page, SettingMixerSnapshot
 * records mixer volumes in Take and writes the wave-out ones back in Restore.
 */
#include "Game/SystemOption/SettingSoundPage.h"

#include <algorithm>
#include <cstdio>

#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/SoundManager.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SystemOption/SettingDialogState.h"
#include "LibApp/Trace.h"
#include "Platform/DialogWindow.h"

namespace {
using plat::DialogKind;
using plat::PixelRect;

// The sliders run against the volume: the position is 255 minus the volume, so a volume of 200
// sits at position 55 and full volume at position 0.
constexpr i32 kVolumeTop = 255;
constexpr i32 kFadeSteps = 45;
// The longest fade is 500 + 4500 = 5000 ms, reached at step 45.
constexpr u32 kFadeMin = 500, kFadeSpan = 4500;

// A volume column: its slider, label, value text, play box and volume index.
struct VolumeColumn {
  // A playBox of 0 marks a column without a box, which Build and Fill then skip. The volume field
  // indexes both the working volumes and the record's volumes.
  i32 slider, label, text, playBox;
  const char* caption;
  const char* playCaption;
  u32 volume;
};

// The order here is the columns' order from left to right, not that of the volume index: the
// second column uses volume 4.
const VolumeColumn kColumns[] = {
    {kSoundMusicSlider, 1049, kSoundMusicText, kSoundMusicOn, "ＢＧＭ(&B)", "再生(&1)", 0},
    {kSoundUnderVoiceSlider, 1050, kSoundUnderVoiceText, 0, "フェード後(&D)", nullptr, 4},
    {kSoundEffectSlider, 1052, kSoundEffectText, kSoundEffectOn, "効果音(&S)", "再生(&2)", 1},
    {kSoundVoiceSlider, 1055, kSoundVoiceText, kSoundVoiceOn, "音声(&V)", "再生(&3)", 2},
    {kSoundSystemSlider, 1062, kSoundSystemText, kSoundSystemOn, "システム(&E)", "再生(&4)", 3},
};

// The controls lowered with the music under voices.
const i32 kFadeGroup[] = {1050, kSoundUnderVoiceSlider, kSoundUnderVoiceText, 1068, kSoundFadeTimeSlider,
                          kSoundFadeTimeText, kSoundWaitFade};

SettingDialogState* StateOf(void* user) { return static_cast<SettingDialogState*>(user); }

// A control that can't be created is traced and returned as null; Build ignores the result and
// goes on with the others.
plat::WindowHandle Add(plat::WindowHandle page, DialogKind kind, i32 id, const char* text, PixelRect rect,
                       bool vertical = false) {
  plat::DialogWindowDesc desc{kind, page, id, text, rect, vertical};
  plat::WindowHandle control = plat::CreateDialogWindow(desc);
  if (!control) TRACE_ERROR();
  return control;
}

plat::WindowHandle Item(plat::WindowHandle page, i32 id) { return plat::GetDialogItem(page, id); }

void ShowNumber(plat::WindowHandle page, i32 id, i32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  plat::SetDialogItemText(Item(page, id), text);
}

// The time is shown in seconds with one decimal, so 500 ms reads "0.5 秒".
void ShowFadeTime(plat::WindowHandle page, u32 ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f 秒", ms * 0.001);
  plat::SetDialogItemText(Item(page, kSoundFadeTimeText), text);
}

void EnableFadeGroup(plat::WindowHandle page, bool on) {
  for (i32 id : kFadeGroup) plat::EnableDialogWindow(Item(page, id), on);
}

// The settings-only mode counts as usable even without a sound device, so the volumes can still be
// edited there.
bool SoundUsable(const SettingWork& work) { return IsSoundAvailable() != 0 || work.settingsOnly; }

void Build(plat::WindowHandle page) {
  for (size_t i = 0; i < std::size(kColumns); ++i) {
    const VolumeColumn& c = kColumns[i];
    // Columns are 84 pixels wide with a gap of 4, so the fifth starts at 8 + 4 * 88 = 360 and ends
    // at 444.
    const i32 x = 8 + static_cast<i32>(i) * 88;
    Add(page, DialogKind::Static, c.label, c.caption, {x, 0, x + 84, 20});
    Add(page, DialogKind::Static, c.text, "255", {x, 22, x + 84, 40});
    Add(page, DialogKind::Trackbar, c.slider, "", {x + 20, 44, x + 64, 190}, true);
    if (c.playBox) Add(page, DialogKind::CheckButton, c.playBox, c.playCaption, {x, 194, x + 84, 216});
  }
  Add(page, DialogKind::CheckButton, kSoundVoiceBgmFade, "音声再生時に BGM をフェード(&F)", {8, 224, 440, 246});
  Add(page, DialogKind::Static, 1068, "フェード時間(&T) :", {24, 250, 150, 270});
  Add(page, DialogKind::Trackbar, kSoundFadeTimeSlider, "", {150, 248, 360, 272});
  Add(page, DialogKind::Static, kSoundFadeTimeText, "5.0 秒", {366, 250, 440, 270});
  Add(page, DialogKind::CheckButton, kSoundWaitFade, "フェードが終わるまで音声を再生しない(&G)", {24, 276, 440, 298});
  Add(page, DialogKind::CheckButton, kSoundStopVoiceOnPage, "ページ送りの時に音声を停止(&A)", {8, 300, 440, 322});
  Add(page, DialogKind::CheckButton, kSoundCgVoiceAuto, "ＣＧ鑑賞で音声を自動再生(&C)", {8, 324, 440, 346});
}

void Fill(plat::WindowHandle page, const SettingWork& w) {
  plat::SetButtonCheck(Item(page, kSoundVoiceBgmFade), w.voiceBgmFade);
  EnableFadeGroup(page, w.voiceBgmFade);
  plat::SetButtonCheck(Item(page, kSoundWaitFade), w.voiceWaitFade);
  plat::WindowHandle fade = Item(page, kSoundFadeTimeSlider);
  // The range is set before the position, which is counted in its steps.
  plat::SetTrackbarRange(fade, 0, kFadeSteps);
  plat::SetTrackbarPosition(fade, FadeTimeToStep(w.voiceFadeTime));
  ShowFadeTime(page, w.voiceFadeTime);
  // Without usable sound the sliders are disabled and get neither setup nor position, but the
  // volume numbers and the checks below are still filled in.
  if (!SoundUsable(w)) {
    for (const VolumeColumn& c : kColumns)
      for (i32 id : {c.label, c.slider, c.text, c.playBox})
        if (id) plat::EnableDialogWindow(Item(page, id), false);
    // This comes after the group was set from voiceBgmFade, so missing sound wins over a ticked
    // box.
    EnableFadeGroup(page, false);
    plat::EnableDialogWindow(Item(page, kSoundVoiceBgmFade), false);
  } else {
    for (const VolumeColumn& c : kColumns) {
      plat::WindowHandle slider = Item(page, c.slider);
      InitVolumeTrackbar(slider);
      plat::SetTrackbarPosition(slider, kVolumeTop - w.volumes[c.volume]);
    }
  }
  for (const VolumeColumn& c : kColumns) ShowNumber(page, c.text, w.volumes[c.volume]);
  plat::SetButtonCheck(Item(page, kSoundMusicOn), w.bgmOn);
  plat::SetButtonCheck(Item(page, kSoundEffectOn), w.seOn);
  plat::SetButtonCheck(Item(page, kSoundVoiceOn), w.voiceOn);
  plat::SetButtonCheck(Item(page, kSoundSystemOn), w.systemSeOn);
  plat::SetButtonCheck(Item(page, kSoundCgVoiceAuto), w.cgVoiceAuto);
  plat::SetButtonCheck(Item(page, kSoundStopVoiceOnPage), w.stopVoiceOnPage);
}

// The sound manager of the running game, never in the settings-only mode.
SoundManager* LiveManager(const SettingWork& w) { return w.settingsOnly ? nullptr : GetSoundManager(); }

// The working copy and the record are written first, because ApplyVolumes is given no value and
// has to find the new one already stored. The record may be null, and then only the working copy
// keeps the volume.
void OnVolume(plat::WindowHandle page, SettingWork& w, const VolumeColumn& c, i32 position) {
  const i32 volume = kVolumeTop - position;
  w.volumes[c.volume] = volume;
  if (w.record) w.record->SetVolume(c.volume, volume);
  if (SoundManager* manager = LiveManager(w)) manager->ApplyVolumes();
  ShowNumber(page, c.text, volume);
}

void OnCheck(plat::WindowHandle page, SettingWork& w, i32 id, bool on) {
  switch (id) {
    case kSoundMusicOn:
    case kSoundEffectOn:
      (id == kSoundMusicOn ? w.bgmOn : w.seOn) = on;
      // Music and effects are stored in the record before RefreshPlayback, which gets no argument.
      // The other boxes change only the working settings.
      if (w.record) id == kSoundMusicOn ? w.record->SetBgmOn(on) : w.record->SetSeOn(on);
      if (SoundManager* manager = LiveManager(w)) manager->RefreshPlayback();
      break;
    case kSoundVoiceOn: w.voiceOn = on; break;
    case kSoundSystemOn: w.systemSeOn = on; break;
    case kSoundVoiceBgmFade:
      w.voiceBgmFade = on;
      // The dependent controls follow the box at once, as they do when Fill first sets the page.
      EnableFadeGroup(page, on);
      break;
    case kSoundWaitFade: w.voiceWaitFade = on; break;
    case kSoundStopVoiceOnPage: w.stopVoiceOnPage = on; break;
    case kSoundCgVoiceAuto: w.cgVoiceAuto = on; break;
    default: break;
  }
}
}  // namespace

const SettingHelpRow kSoundPageHelp[] = {
    {kSoundMusicSlider, 1049, "ＢＧＭの音量を設定します。"},
    {kSoundUnderVoiceSlider, 1050, "音声再生時のＢＧＭフェード後の音量を設定します。"},
    {kSoundEffectSlider, 1052, "効果音の音量を設定します。"},
    {kSoundVoiceSlider, 1055, "音声の音量を設定します。"},
    {kSoundSystemSlider, 1062, "操作や通知等のシステム関係の効果音の音量を設定します。"},
    {kSoundMusicOn, 0, "ＢＧＭを再生します。"},
    {kSoundEffectOn, 0, "効果音を再生します。"},
    {kSoundVoiceOn, 0, "音声を再生します。"},
    {kSoundSystemOn, 0, "システム関係の効果音を再生します。"},
    {kSoundVoiceBgmFade, 0, "音声再生時にＢＧＭの音量をフェードするようにします。"},
    {1068, kSoundFadeTimeSlider, "フェードにかける時間を設定します。"},
    {kSoundWaitFade, 0, "フェードが終了するまで音声を再生しないようにします。"},
    {kSoundStopVoiceOnPage, 0, "ページ送りの時に再生中の音声を停止します。"},
    {kSoundCgVoiceAuto, 0, "ＣＧ鑑賞でキャラクターのモノローグを自動的に再生するかどうかを設定します。"},
    {1053, 0, "一部の音声にピー音を付けます。"},
    {-1, 0, nullptr},
};

// Doubling the numerator and adding one span before dividing by two spans rounds to the nearest
// step: 1240 ms gives (740 * 90 + 4500) / 9000 = 7, and 1260 ms gives 8. The 64-bit type holds
// times below 500 ms as negatives and keeps the product of large times from overflowing; the clamp
// then brings both into 0 to 45.
i32 FadeTimeToStep(u32 ms) {
  const i64 above = static_cast<i64>(ms) - kFadeMin;
  // Rounded to the nearest step.
  const i64 step = (above * kFadeSteps * 2 + (above >= 0 ? kFadeSpan : -static_cast<i64>(kFadeSpan))) / (kFadeSpan * 2);
  return static_cast<i32>(std::clamp<i64>(step, 0, kFadeSteps));
}

// The step is clamped before the cast, so a negative one becomes 0 instead of a huge unsigned
// number. Step 7 gives 500 + 4500 * 7 / 45 = 1200 ms, and the division leaves no remainder for any
// step.
u32 FadeStepToTime(i32 step) { return kFadeMin + kFadeSpan * static_cast<u32>(std::clamp(step, 0, kFadeSteps)) / kFadeSteps; }

bool SoundPageProc(plat::WindowHandle page, ListPropPageMessage message, const plat::DialogEvent* event, void* user) {
  SettingDialogState* state = StateOf(user);
  if (!state) {
    TRACE_ERROR();
    return false;
  }
  SettingWork& w = state->work;
  switch (message) {
    case ListPropPageMessage::Init:
      Build(page);
      Fill(page, w);
      return true;
    case ListPropPageMessage::Event:
      if (!event) return false;
      if (event->kind == plat::DialogEventKind::Scroll) {
        // The fade slider is taken out first because its position is a step, not an inverted
        // volume.
        if (event->id == kSoundFadeTimeSlider) {
          w.voiceFadeTime = FadeStepToTime(event->value);
          ShowFadeTime(page, w.voiceFadeTime);
          return true;
        }
        for (const VolumeColumn& c : kColumns)
          if (c.slider == event->id) OnVolume(page, w, c, event->value);
        return true;
      }
      if (event->kind == plat::DialogEventKind::Check) OnCheck(page, w, event->id, event->value != 0);
      return true;
    default: return false;
  }
}

// Releasing first means that a repeated Take replaces the lines instead of adding to them, and
// that each early return leaves the snapshot empty.
void SettingMixerSnapshot::Take(bool settingsOnly) {
  Release();
  SrcPos pos = SRCPOS;
  if (settingsOnly) {
    Trace(&pos, 1, "設定のみの起動なので、ミキサは使用しません。");
    return;
  }
  const u32 sound = IsSoundAvailable();
  if (!sound) {
    Trace(&pos, 1, "ミキサデバイスは存在しません( g_bWave = %d )\n", sound);
    return;
  }
  speakers = std::make_unique<CMixerHandy>();
  if (!speakers->Init(kMixerLineSpeakers, 0)) {
    Trace(&pos, 1, "ミキサから情報を取得できません\n");
    speakers.reset();
    return;
  }
  speakers->GetVolume(&speakersVolume);
  // Each wave-out line is taken once; a refused Init means there are no more.
  for (;;) {
    auto line = std::make_unique<CMixerHandy>();
    if (!line->Init(kMixerLineWaveOut, 0)) break;
    u32 volume = 0;
    // A line without a readable volume is still kept, with 0 and false, so that the three vectors
    // share one index and Restore can pass over it.
    const bool has = line->GetVolume(&volume);
    waveOut.push_back(std::move(line));
    waveOutVolumes.push_back(volume);
    waveOutHasVolume.push_back(has);
  }
  // With no wave-out line there is nothing to restore, so the speakers line is let go as well.
  if (waveOut.empty()) Release();
}

// Each line is released before its owning pointer is dropped. On an empty snapshot this does
// nothing but set the speakers volume to 0 again.
void SettingMixerSnapshot::Release() {
  for (auto& line : waveOut) line->Release();
  waveOut.clear();
  waveOutVolumes.clear();
  waveOutHasVolume.clear();
  if (speakers) speakers->Release();
  speakers.reset();
  speakersVolume = 0;
}

// Does nothing after Release or an empty Take. The recorded values stay, so it can be called
// again.
void SettingMixerSnapshot::Restore() {
  for (size_t i = 0; i < waveOut.size(); ++i)
    if (waveOutHasVolume[i]) waveOut[i]->SetVolume(waveOutVolumes[i]);
}
