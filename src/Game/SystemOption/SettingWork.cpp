/*
 * Moves player settings between a record and a working copy that can be edited without touching
 * that record. Open remembers the record, fills every group through Load, and takes the opening
 * volumes and a copy of the live keys. Reset runs the same Load on a temporary record of defaults,
 * so both share one set of conversions. Write applies the reverse conversions and hands the keys
 * over partway through. RestoreOpeningVolumes relies on an earlier Open and does nothing without a
 * remembered record.
 */
#include "Game/SystemOption/SettingWork.h"

#include "LibApp/Trace.h"

namespace {
constexpr u32 kMusicVolume = 0, kMusicUnderVoice = 4;
constexpr u32 kEffectAnimation = 2;
constexpr u8 kVoiceGoesOn = 1;
constexpr u8 kAntialiasOn = 6;
}  // namespace

// Bits 11, 12 and 15 fail the test. Load and Write must share it, or Write would store confirm
// entries that were never loaded.
bool IsSettingConfirmBit(u32 n) { return n <= 10 || n == 13 || n == 14; }

void SettingWork::Load(const SystemInf& s, u32 groups) {
  if (groups & kSettingGroupSound) {
    for (u32 i = 0; i < kVolumeCount; ++i) volumes[i] = static_cast<i32>(s.GetVolume(i));
    bgmOn = s.IsBgmOn();
    seOn = s.IsSeOn();
    voiceOn = s.IsVoiceOn();
    systemSeOn = s.IsSystemSeOn();
    voiceBgmFade = s.IsVoiceBgmFade();
    voiceWaitFade = s.IsVoiceWaitFade();
    voiceFadeTime = s.GetVoiceFadeTime();
    cgVoiceAuto = s.IsCgVoiceAuto();
    // The working value has the opposite sense of the record's: 1 loads as false and any other
    // value as true, and Write turns true back into 0.
    stopVoiceOnPage = s.GetVoiceKeepOnPage() != kVoiceGoesOn;
    bleep = s.IsBleep();
  }
  if (groups & kSettingGroupText) {
    windowOpacity = s.GetWindowOpacity();
    textSpeed = s.GetTextSpeed();
    autoWait = s.GetAutoWait();
    linkStopsSkip = s.IsLinkStopsSkip();
    linkStopsAuto = s.IsLinkStopsAuto();
    clickStopsSkip = s.IsClickStopsSkip();
    clickStopsAuto = s.IsClickStopsAuto();
    // Any nonzero format becomes plain true, so Write stores 6 even where the record held another
    // nonzero value.
    antialias = s.GetAntialias() != 0;
    textDecoration = s.IsTextDecoration();
    charaColorOn = s.IsCharaColorOn();
    skipUnread = s.IsSkipUnread() ? 1 : 0;
  }
  // Either bit loads this block, so resetting one of the two groups also replaces the values the
  // other one uses.
  if (groups & (kSettingGroupOther | kSettingGroupScreen)) {
    screenEffect = (s.GetScreenEffect(true) & 1) != 0;
    effectAnimation = s.IsAnimationEnabled(kEffectAnimation, true);
    frameRate = s.GetFrameRateIndex();
    gdiDraw = s.IsGdiDraw();
    flipDraw = s.IsFlipDraw();
    aspectFix = s.IsAspectFix() ? 1 : 0;
  }
  if (groups & kSettingGroupOther) {
    popupMenuPos = s.GetPopupMenuPos();
    systemVoiceFolder = s.IsSystemVoiceFolder();
    choiceOrder = s.GetChoiceOrder();
    savePreview = s.IsSavePreview();
    shortcutKeysShown = s.IsShortcutKeysShown();
    autoSelectDefault = s.IsAutoSelectDefault();
    askSaveComment = s.IsAskSaveComment() ? 1 : 0;
    pauseInactive = s.IsPauseInactive();
    dataCache = s.IsDataCache();
    directInput = s.IsDirectInput() ? 1 : 0;
  }
  if (groups & kSettingGroupConfirm) {
    for (u32 n = 0; n < 16; ++n)
      if (IsSettingConfirmBit(n)) confirm[n] = s.IsConfirm(n);
    chapterOverwrite = s.IsChapterOverwrite();
  }
  if (groups & kSettingGroupMouse) {
    // Subtracting from 11 turns the range 1..10 around: sensitivity 3 gives position 8, and
    // Write's 11 - 8 gives 3 again.
    wheelPosition = 11 - static_cast<i32>(s.GetWheelSensitivity());
    wheelUpLog = s.IsWheelUpLog();
    wheelDownCloseLog = s.IsWheelDownCloseLog();
    wheelDownNext = s.IsWheelDownNext();
    cursorAutoHide = s.IsCursorAutoHide();
    // Forced, so the stored delay arrives even while auto-hide is off; otherwise the 0xFFFFFFFF
    // marker would be loaded and Write would pass it on as a delay.
    cursorHideDelay = s.GetCursorHideDelay(true);
    cursorType = s.GetCursorType();
    rightClickAction = s.GetRightClickAction();
  }
  if (groups & kSettingGroupFace) {
    faceShow = s.GetFaceShowFlags() & 7;
    faceEffect = (s.GetFaceEffectFlags() & 1) != 0;
  }
  if (groups & kSettingGroupCharacter) {
    for (u32 c = 0; c < kCharaCategoryCount; ++c) {
      charaColorUsed[c] = s.IsCharaColorEnabled(c);
      charaColor[c] = static_cast<u32>(s.GetCharaColor(c, true));
      charaVoice[c] = s.IsCharaVoiceOn(c);
      charaVoiceVolume[c] = s.GetCharaVoiceVolume(c);
    }
  }
}

void SettingWork::Open(SystemInf* edited, bool onlySettings) {
  record = edited;
  settingsOnly = onlySettings;
  if (!record) return;
  Load(*record, kSettingGroupAll);
  for (u32 i = 0; i < kVolumeCount; ++i) openingVolumes[i] = static_cast<i32>(record->GetVolume(i));
  keys = GetKeyAssignInfo();
}

bool SettingWork::Reset(u32 groups) {
  SystemInf defaults;
  if (!SystemInf::SetDefaults(&defaults)) return false;
  Load(defaults, groups);
  // Keys are handled apart because Load does not touch them. If their defaults fail, the other
  // groups have already been replaced, so false does not mean that nothing changed.
  if ((groups & kSettingGroupKeys) && !SystemInf::SetDefaultKeys(&keys)) return false;
  return true;
}

bool SettingWork::Write(SystemInf* to, KeyAssignInfo* liveKeys) {
  if (!to || !liveKeys) {
    TRACE_ERROR();
    return false;
  }
  // The music under voices is never louder than the music itself.
  to->SetVolume(kMusicVolume, volumes[kMusicVolume]);
  // The cap changes the working copy as well as the record: with 100 for music and 140 under
  // voices, both end at 100.
  if (volumes[kMusicUnderVoice] > volumes[kMusicVolume]) volumes[kMusicUnderVoice] = volumes[kMusicVolume];
  to->SetVolume(kMusicUnderVoice, volumes[kMusicUnderVoice]);
  for (u32 i : {1u, 2u, 3u}) to->SetVolume(i, volumes[i]);
  to->SetBgmOn(bgmOn);
  to->SetSeOn(seOn);
  to->SetVoiceOn(voiceOn);
  to->SetSystemSeOn(systemSeOn);
  to->SetVoiceBgmFade(voiceBgmFade);
  to->SetVoiceWaitFade(voiceWaitFade);
  to->SetVoiceFadeTime(voiceFadeTime);
  to->SetCgVoiceAuto(cgVoiceAuto);
  to->SetVoiceKeepOnPage(stopVoiceOnPage ? 0 : kVoiceGoesOn);
  to->SetBleep(bleep);
  to->SetWindowOpacity(windowOpacity);
  to->SetTextSpeed(textSpeed);
  to->SetAutoWait(autoWait);
  to->SetLinkStopsSkip(linkStopsSkip);
  to->SetLinkStopsAuto(linkStopsAuto);
  to->SetClickStopsSkip(clickStopsSkip);
  to->SetClickStopsAuto(clickStopsAuto);
  to->SetAntialias(antialias ? kAntialiasOn : 0);
  to->SetTextDecoration(textDecoration);
  to->SetCharaColorOn(charaColorOn);
  to->SetSkipUnread(skipUnread);
  to->SetScreenEffect(screenEffect ? 1 : 0);
  to->SetAnimationEnabled(kEffectAnimation, effectAnimation);
  to->SetFrameRateIndex(frameRate);
  to->SetGdiDraw(gdiDraw);
  to->SetFlipDraw(flipDraw);
  to->SetPopupMenuPos(popupMenuPos);
  to->SetSystemVoiceFolder(systemVoiceFolder);
  to->SetChoiceOrder(choiceOrder);
  to->SetSavePreview(savePreview);
  to->SetShortcutKeysShown(shortcutKeysShown);
  to->SetAutoSelectDefault(autoSelectDefault);
  to->SetAskSaveComment(askSaveComment);
  to->SetPauseInactive(pauseInactive);
  to->SetDataCache(dataCache);
  // Everything above is already in the record if this copy fails; nothing is rolled back.
  if (!liveKeys->CopyFrom(&keys)) {
    TRACE_ERROR();
    return false;
  }
  for (u32 n = 0; n < 16; ++n)
    if (IsSettingConfirmBit(n)) to->SetConfirm(n, confirm[n]);
  to->SetChapterOverwrite(chapterOverwrite);
  to->SetWheelSensitivity(11 - wheelPosition);
  to->SetWheelUpLog(wheelUpLog);
  to->SetWheelDownCloseLog(wheelDownCloseLog);
  to->SetWheelDownNext(wheelDownNext);
  to->SetCursorAutoHide(cursorAutoHide);
  to->SetCursorHideDelay(cursorHideDelay);
  to->SetCursorType(cursorType);
  to->SetRightClickAction(rightClickAction);
  // Only the low three bits belong to the working value, so the upper five are kept from the
  // target: flags 0xA5 with faceShow 2 give 0xA2.
  to->SetFaceShowFlags(static_cast<u8>((to->GetFaceShowFlags() & ~7u) | (faceShow & 7u)));
  to->SetFaceEffectFlag(1, faceEffect);
  for (u32 c = 0; c < kCharaCategoryCount; ++c) {
    to->SetCharaColorEnabled(c, charaColorUsed[c]);
    to->SetCharaColorRgb(c, charaColor[c]);
    to->SetCharaVoiceOn(c, charaVoice[c]);
    to->SetCharaVoiceVolume(c, charaVoiceVolume[c]);
  }
  to->SetAspectFix(aspectFix);
  to->SetDirectInput(directInput);
  return true;
}

// The values go back as they were read, without Write's cap on index 4.
void SettingWork::RestoreOpeningVolumes() {
  if (!record) return;
  for (u32 i = 0; i < kVolumeCount; ++i) record->SetVolume(i, openingVolumes[i]);
}
