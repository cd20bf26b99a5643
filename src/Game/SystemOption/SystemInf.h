// The player's system settings record and its file "KelmarSys.bin" (with the
// key assignment after it). The accessors work on any record: the live one
// that the whole program reads, or a copy that the settings dialog edits.
#pragma once
#include "LibApp/Types.h"

namespace plat {
class File;
}
class BoundedFile;
class KeyAssignInfo;

constexpr u32 kCharaCategoryCount = 7;
constexpr u32 kVolumeCount = 5;
// Confirmation numbers; 16 and 17 are never stored.
constexpr u32 kConfirmSkipUnread = 0;
constexpr u32 kConfirmSaveOver = 1;
constexpr u32 kConfirmLoad = 2;
constexpr u32 kConfirmQuickSave = 3;
constexpr u32 kConfirmQuickLoad = 4;
constexpr u32 kConfirmLoadAuto = 5;
constexpr u32 kConfirmDelete = 6;
constexpr u32 kConfirmTitle = 7;
constexpr u32 kConfirmQuit = 8;
constexpr u32 kConfirmApplySettings = 9;
constexpr u32 kConfirmLeaveSettings = 10;
constexpr u32 kConfirmChapterOverwrite = 13;
constexpr u32 kConfirmAutoOverwrite = 14;
constexpr u32 kConfirmNever = 16;
constexpr u32 kConfirmAlways = 17;
// Bytes of the file before the key-assignment block.
constexpr u32 kSystemInfHeadSize = 174;
constexpr u32 kSystemInfFieldBytes = 162;

class SystemInf {
 public:
  SystemInf() = default;  // every field 0

  // Record-wide operations.
  static bool SetDefaults(SystemInf* record);
  static bool SetDefaultKeys(KeyAssignInfo* keys);
  // The live record and key assignment.
  static void ResetDefaults();
  static bool Load();
  static bool Save();
  // Renames an unreadable settings file to "KelmarSys.bin.bak" before new
  // defaults are written over it; true when there was none to keep.
  static bool KeepBrokenFile();
  static bool ReadFile(const char* path, SystemInf* record, KeyAssignInfo* keys, u32* sizeOut);
  static bool WriteFile(const char* path, const SystemInf* record, const KeyAssignInfo* keys, u32* sizeOut);
  static bool ReadBody(BoundedFile& file, SystemInf* record, KeyAssignInfo* keys, u32* sizeOut);
  static bool WriteBody(plat::File& file, const SystemInf* record, const KeyAssignInfo* keys, u32* sizeOut);
  static bool ReadFields(BoundedFile& file, SystemInf* record);
  // Values outside what the setters allow become the field's default.
  static void RepairFields(SystemInf* record);

  // Process-wide values that are not saved.
  static bool SetMultiUser(bool on);
  static bool IsMultiUser();
  static void ChangeMenuDepth(bool enter);
  static i32 GetMenuDepth();
  // At a link text or a choice: ends skip and auto mode as the live record says.
  static void StopSkipAutoOnLink();
  // Turns confirmation n of the live record off when clear is set.
  static bool ClearConfirm(u32 n, bool clear);

  i32 GetWindowX() const { return m_windowX; }
  i32 GetWindowY() const { return m_windowY; }
  void SetWindowPos(i32 x, i32 y) {
    m_windowX = x;
    m_windowY = y;
  }
  // 0 system arrow, 1 monochrome, 2 colour, 3 second colour; 5 and above refused.
  u8 GetCursorType() const { return m_cursorType; }
  bool SetCursorType(u32 kind);
  bool IsWindowMode() const { return m_windowMode != 0; }
  void SetWindowMode(bool on) { m_windowMode = on; }
  u8 GetFrameRateIndex() const { return m_frameRate; }
  bool SetFrameRateIndex(u32 index);  // 0..4
  // 66, 33, 16 or 1 ms for the choices 0..3; 4 or more gives 1.
  u32 GetFrameTime() const;
  u16 GetWindowOpacity() const { return m_windowOpacity; }
  void SetWindowOpacity(u32 opacity);  // above 256 becomes 256
  u32 GetScreenEffect(bool force = false) const;
  void SetScreenEffect(u32 word) { m_screenEffect = word; }
  // Kind 2 is effect animation; every kind is off while the live record's screen effects are.
  bool IsAnimationEnabled(u32 kind, bool force) const;
  bool SetAnimationEnabled(u32 kind, bool on);
  bool IsConfirm(u32 n) const;
  bool SetConfirm(u32 n, bool on);

  bool IsSoundOn(u32 bit) const;
  void SetSoundOn(u32 bit, bool on);
  bool IsBgmOn() const { return IsSoundOn(0); }
  void SetBgmOn(bool on) { SetSoundOn(0, on); }
  bool IsSeOn() const { return IsSoundOn(1); }
  void SetSeOn(bool on) { SetSoundOn(1, on); }
  bool IsVoiceOn() const { return IsSoundOn(2); }
  void SetVoiceOn(bool on) { SetSoundOn(2, on); }
  bool IsSystemSeOn() const { return IsSoundOn(3); }
  void SetSystemSeOn(bool on) { SetSoundOn(3, on); }
  bool IsVoiceBgmFade() const { return IsSoundOn(4); }
  void SetVoiceBgmFade(bool on) { SetSoundOn(4, on); }
  // Index taken modulo 5; volumes 0..255.
  u32 GetVolume(u32 index) const { return static_cast<u32>(m_volumes[index % kVolumeCount]); }
  void SetVolume(u32 index, i32 volume);

  bool IsCharaVoiceOn(u32 category) const;
  void SetCharaVoiceBit(u32 category) { SetCharaVoiceOn(category, true); }
  void ClearCharaVoiceBit(u32 category) { SetCharaVoiceOn(category, false); }
  void SetCharaVoiceOn(u32 category, bool on);
  i32 GetCharaVoiceVolume(u32 category) const;
  bool SetCharaVoiceVolume(u32 category, i32 volume);
  u32 GetVoiceFadeTime() const { return m_voiceFadeTime; }
  void SetVoiceFadeTime(u32 ms);  // 500..5000
  bool IsVoiceWaitFade() const { return m_voiceWaitFade != 0; }
  void SetVoiceWaitFade(bool on) { m_voiceWaitFade = on; }
  bool IsBleep() const { return m_bleep != 0; }
  void SetBleep(bool on) { m_bleep = on; }

  u32 GetTextSpeed() const { return m_textSpeed; }
  void SetTextSpeed(u32 ms) { m_textSpeed = ms; }
  u32 GetAutoWait() const { return m_autoWait; }
  void SetAutoWait(u32 ms) { m_autoWait = ms; }
  u8 GetAntialias() const { return m_antialias; }
  void SetAntialias(u8 format) { m_antialias = format; }
  bool IsTextDecoration() const { return m_textDecoration != 0; }
  void SetTextDecoration(bool on) { m_textDecoration = on; }
  bool IsCharaColorOn() const { return m_charaColorOn != 0; }
  void SetCharaColorOn(bool on) { m_charaColorOn = on; }
  bool IsLinkStopsSkip() const { return m_linkStopsSkip != 0; }
  void SetLinkStopsSkip(bool on) { m_linkStopsSkip = on; }
  bool IsLinkStopsAuto() const { return m_linkStopsAuto != 0; }
  void SetLinkStopsAuto(bool on) { m_linkStopsAuto = on; }
  bool IsClickStopsSkip() const { return m_clickStopsSkip != 0; }
  void SetClickStopsSkip(bool on) { m_clickStopsSkip = on; }
  bool IsClickStopsAuto() const { return m_clickStopsAuto != 0; }
  void SetClickStopsAuto(bool on) { m_clickStopsAuto = on; }
  // Low 24 bits a COLORREF; top byte 0 used, 0xFF not used.
  i32 GetCharaColor(u32 category, bool rgbOnly) const;
  bool SetCharaColorRgb(u32 category, u32 rgb);
  bool SetCharaColorEnabled(u32 category, bool on);
  bool IsCharaColorEnabled(u32 category) const;

  u8 GetFaceShowFlags() const { return m_faceShow; }
  void SetFaceShowFlags(u8 flags) { m_faceShow = flags; }
  u8 GetFaceEffectFlags() const { return m_faceEffect; }
  void SetFaceEffectFlag(u8 mask, bool on);
  u32 GetLastSlot() const { return m_lastSlot; }
  void SetLastSlot(u32 slot) { m_lastSlot = slot; }
  i32 GetNewestSlot() const { return m_newestSlot; }
  void SetNewestSlot(i32 slot) { m_newestSlot = slot; }
  u8 GetPopupMenuPos() const { return m_popupMenuPos; }
  void SetPopupMenuPos(u8 pos) { m_popupMenuPos = pos; }

  u8 GetWheelSensitivity() const { return m_wheelSensitivity; }
  void SetWheelSensitivity(i32 notches);  // 1..10
  bool IsWheelUpLog() const { return m_wheelUpLog != 0; }
  void SetWheelUpLog(bool on) { m_wheelUpLog = on; }
  bool IsWheelDownCloseLog() const { return m_wheelDownCloseLog != 0; }
  void SetWheelDownCloseLog(bool on) { m_wheelDownCloseLog = on; }
  bool IsWheelDownNext() const { return m_wheelDownNext != 0; }
  void SetWheelDownNext(bool on) { m_wheelDownNext = on; }
  // Cursor word: bit 24 hides the idle cursor, low 24 bits the delay in ms.
  bool IsCursorAutoHide() const { return (m_cursorHide >> 24) & 1; }
  void SetCursorAutoHide(bool on);
  // 0xFFFFFFFF (never) while auto-hide is off, unless forced.
  u32 GetCursorHideDelay(bool force) const;
  void SetCursorHideDelay(u32 ms);  // 1000..10000

  bool IsPauseInactive() const { return m_pauseInactive != 0; }
  void SetPauseInactive(bool on) { m_pauseInactive = on; }
  bool IsGdiDraw() const { return m_gdiDraw != 0; }
  void SetGdiDraw(bool on) { m_gdiDraw = on; }
  bool IsFlipDraw() const { return m_flipDraw != 0; }
  void SetFlipDraw(bool on) { m_flipDraw = on; }
  bool IsDataCache() const { return m_dataCache != 0; }
  void SetDataCache(bool on) { m_dataCache = on; }
  bool IsAutoSelectDefault() const { return m_autoSelectDefault != 0; }
  void SetAutoSelectDefault(bool on) { m_autoSelectDefault = on; }
  // Set only through the file.
  bool IsKeepDisplayOn() const { return m_keepDisplayOn != 0; }
  bool IsDenySuspend() const { return m_denySuspend != 0; }
  bool IsAskSaveComment() const { return m_askSaveComment != 0; }
  void SetAskSaveComment(u8 on) { m_askSaveComment = on; }
  // 0 open the settings, 1 shortcut menu, 2 hide the text windows.
  u8 GetRightClickAction() const { return m_rightClickAction; }
  void SetRightClickAction(u8 action) { m_rightClickAction = action; }
  bool IsAspectFix() const { return m_aspectFix != 0; }
  void SetAspectFix(u8 on) { m_aspectFix = on; }
  bool IsDirectInput() const { return m_directInput != 0; }
  void SetDirectInput(u8 on) { m_directInput = on; }
  bool IsCgVoiceAuto() const { return m_cgVoiceAuto != 0; }
  void SetCgVoiceAuto(bool on) { m_cgVoiceAuto = on; }
  bool IsSystemVoiceFolder() const { return m_systemVoiceFolder != 0; }
  void SetSystemVoiceFolder(bool on) { m_systemVoiceFolder = on; }
  // 1: a playing voice goes on at a page advance.
  u8 GetVoiceKeepOnPage() const { return m_voiceKeepOnPage; }
  void SetVoiceKeepOnPage(u8 value) { m_voiceKeepOnPage = value; }
  u8 GetChoiceOrder() const { return m_choiceOrder; }
  bool SetChoiceOrder(u32 order);  // 0..3
  bool IsSavePreview() const { return m_savePreview != 0; }
  void SetSavePreview(bool on) { m_savePreview = on; }
  bool IsShortcutKeysShown() const { return m_shortcutKeysShown != 0; }
  void SetShortcutKeysShown(bool on) { m_shortcutKeysShown = on; }
  bool IsTrayAutoClose() const { return m_trayAutoClose != 0; }
  void SetTrayAutoClose(bool on) { m_trayAutoClose = on; }
  bool IsChapterOverwrite() const { return m_chapterOverwrite != 0; }
  void SetChapterOverwrite(bool on) { m_chapterOverwrite = on; }
  bool IsSkipUnread() const { return m_skipUnread != 0; }
  void SetSkipUnread(u8 on) { m_skipUnread = on; }

  // Calls visit(field, size) for each stored field in file order.
  template <class Visit>
  static bool ForEachField(SystemInf* record, Visit visit);

 private:
  i32 m_windowX = 0;
  i32 m_windowY = 0;
  u8 m_cursorType = 0;
  u8 m_windowMode = 0;
  u8 m_frameRate = 0;
  u16 m_windowOpacity = 0;
  u32 m_screenEffect = 0;
  u32 m_animation = 0;
  u32 m_confirm = 0;
  u32 m_sound = 0;
  i32 m_volumes[kVolumeCount] = {};
  u32 m_charaVoice = 0;
  i16 m_charaVoiceVolume[kCharaCategoryCount] = {};
  u32 m_voiceFadeTime = 0;
  u8 m_voiceWaitFade = 0;
  u8 m_bleep = 0;
  u32 m_textSpeed = 0;
  u32 m_autoWait = 0;
  u8 m_antialias = 0;
  u8 m_textDecoration = 0;
  u8 m_charaColorOn = 0;
  u8 m_linkStopsSkip = 0;
  u8 m_linkStopsAuto = 0;
  u8 m_clickStopsSkip = 0;
  u8 m_clickStopsAuto = 0;
  u32 m_charaColor[kCharaCategoryCount] = {};
  u8 m_faceShow = 0;
  u8 m_faceEffect = 0;
  u32 m_lastSlot = 0;
  i32 m_newestSlot = 0;
  u8 m_reserved31 = 0;
  u8 m_popupMenuPos = 0;
  u8 m_reserved33 = 0;
  u32 m_reserved34 = 0;
  u8 m_wheelSensitivity = 0;
  u8 m_wheelUpLog = 0;
  u8 m_wheelDownCloseLog = 0;
  u8 m_wheelDownNext = 0;
  u32 m_cursorHide = 0;
  u8 m_pauseInactive = 0;
  u8 m_gdiDraw = 0;
  u8 m_flipDraw = 0;
  u8 m_dataCache = 0;
  u8 m_autoSelectDefault = 0;
  u8 m_reserved45 = 0;
  u8 m_keepDisplayOn = 0;
  u8 m_denySuspend = 0;
  u8 m_askSaveComment = 0;
  u8 m_rightClickAction = 0;
  u8 m_aspectFix = 0;
  u8 m_directInput = 0;
  u8 m_cgVoiceAuto = 0;
  u8 m_systemVoiceFolder = 0;
  u8 m_voiceKeepOnPage = 0;
  u8 m_choiceOrder = 0;
  u8 m_savePreview = 0;
  u8 m_shortcutKeysShown = 0;
  u8 m_trayAutoClose = 0;
  u8 m_chapterOverwrite = 0;
  u8 m_skipUnread = 0;
};

// The live settings record and key assignment, held by the engine context;
// ResetLiveSettings brings both back to their start state: every
// field 0, no binding, no open menu.
SystemInf& GetSystemInf();
KeyAssignInfo& GetKeyAssignInfo();
void ResetLiveSettings();

template <class Visit>
bool SystemInf::ForEachField(SystemInf* r, Visit visit) {
  // File order, which differs from the record order.
  return visit(&r->m_windowX, 4) && visit(&r->m_windowY, 4) && visit(&r->m_cursorType, 1) &&
         visit(&r->m_windowMode, 1) && visit(&r->m_frameRate, 1) && visit(&r->m_windowOpacity, 2) &&
         visit(&r->m_screenEffect, 4) && visit(&r->m_animation, 4) && visit(&r->m_confirm, 4) &&
         visit(&r->m_faceShow, 1) && visit(&r->m_faceEffect, 1) && visit(&r->m_sound, 4) &&
         visit(r->m_volumes, 20) && visit(&r->m_charaVoice, 4) && visit(r->m_charaVoiceVolume, 14) &&
         visit(&r->m_voiceFadeTime, 4) && visit(&r->m_voiceWaitFade, 1) && visit(&r->m_bleep, 1) &&
         visit(&r->m_antialias, 1) && visit(&r->m_textDecoration, 1) && visit(&r->m_charaColorOn, 1) &&
         visit(&r->m_textSpeed, 4) && visit(&r->m_autoWait, 4) && visit(&r->m_linkStopsSkip, 1) &&
         visit(&r->m_linkStopsAuto, 1) && visit(&r->m_clickStopsSkip, 1) && visit(&r->m_clickStopsAuto, 1) &&
         visit(r->m_charaColor, 28) && visit(&r->m_lastSlot, 4) && visit(&r->m_newestSlot, 4) &&
         visit(&r->m_reserved31, 1) && visit(&r->m_popupMenuPos, 1) && visit(&r->m_reserved33, 1) &&
         visit(&r->m_reserved34, 4) && visit(&r->m_wheelSensitivity, 1) && visit(&r->m_wheelUpLog, 1) &&
         visit(&r->m_wheelDownCloseLog, 1) && visit(&r->m_wheelDownNext, 1) && visit(&r->m_cursorHide, 4) &&
         visit(&r->m_pauseInactive, 1) && visit(&r->m_gdiDraw, 1) && visit(&r->m_flipDraw, 1) &&
         visit(&r->m_dataCache, 1) && visit(&r->m_autoSelectDefault, 1) && visit(&r->m_reserved45, 1) &&
         visit(&r->m_keepDisplayOn, 1) && visit(&r->m_denySuspend, 1) && visit(&r->m_askSaveComment, 1) &&
         visit(&r->m_cgVoiceAuto, 1) && visit(&r->m_systemVoiceFolder, 1) && visit(&r->m_voiceKeepOnPage, 1) &&
         visit(&r->m_choiceOrder, 1) && visit(&r->m_savePreview, 1) && visit(&r->m_shortcutKeysShown, 1) &&
         visit(&r->m_trayAutoClose, 1) && visit(&r->m_chapterOverwrite, 1) && visit(&r->m_rightClickAction, 1) &&
         visit(&r->m_aspectFix, 1) && visit(&r->m_directInput, 1) && visit(&r->m_skipUnread, 1);
}
