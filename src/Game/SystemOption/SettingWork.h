// The settings dialog's working copy: every value a page edits, loaded by
// groups from a settings record, reset by groups from the defaults, and
// written back to the live record (and the working key assignment to the
// live one) when the dialog ends with OK. Cancel puts back the volumes the
// dialog opened with, since the sound previews change the live record.
#pragma once
#include "Game/SaveControl/KeyAssignInfo.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/Types.h"

// Groups of working values: one bit per page id.
constexpr u32 kSettingGroupSound = 1u << 1;
constexpr u32 kSettingGroupText = 1u << 2;
constexpr u32 kSettingGroupOther = 1u << 3;
constexpr u32 kSettingGroupKeys = 1u << 5;
constexpr u32 kSettingGroupConfirm = 1u << 6;
constexpr u32 kSettingGroupMouse = 1u << 8;
constexpr u32 kSettingGroupFace = 1u << 12;
constexpr u32 kSettingGroupScreen = 1u << 13;
constexpr u32 kSettingGroupCharacter = 1u << 14;
constexpr u32 kSettingGroupAll = 0xFFFFFFFFu;

struct SettingWork {
  KeyAssignInfo keys;

  // Sound.
  i32 volumes[kVolumeCount] = {};
  bool bgmOn = false, seOn = false, voiceOn = false, systemSeOn = false, voiceBgmFade = false;
  bool voiceWaitFade = false;
  u32 voiceFadeTime = 0;
  bool cgVoiceAuto = false;
  bool stopVoiceOnPage = false;
  bool bleep = false;
  // Text.
  u32 windowOpacity = 0, textSpeed = 0, autoWait = 0;
  bool linkStopsSkip = false, linkStopsAuto = false, clickStopsSkip = false, clickStopsAuto = false;
  bool antialias = false, textDecoration = false, charaColorOn = false;
  u8 skipUnread = 0;
  // Other and screen (the screen page shares the effect, frame-rate, drawing and aspect values).
  bool screenEffect = false, effectAnimation = false;
  u8 popupMenuPos = 0;
  bool systemVoiceFolder = false;
  u8 choiceOrder = 0, frameRate = 0;
  bool savePreview = false, shortcutKeysShown = false, autoSelectDefault = false;
  u8 askSaveComment = 0;
  bool pauseInactive = false, gdiDraw = false, flipDraw = false, dataCache = false;
  u8 aspectFix = 0, directInput = 0;
  // Confirmations.
  bool confirm[16] = {};
  bool chapterOverwrite = false;
  // Mouse.
  i32 wheelPosition = 0;  // 11 - the wheel sensitivity
  bool wheelUpLog = false, wheelDownCloseLog = false, wheelDownNext = false;
  bool cursorAutoHide = false;
  u32 cursorHideDelay = 0;
  u8 cursorType = 0, rightClickAction = 0;
  // Face.
  u8 faceShow = 0;
  bool faceEffect = false;
  // Character: per speaker category.
  bool charaColorUsed[kCharaCategoryCount] = {};
  u32 charaColor[kCharaCategoryCount] = {};
  bool charaVoice[kCharaCategoryCount] = {};
  i32 charaVoiceVolume[kCharaCategoryCount] = {};

  i32 openingVolumes[kVolumeCount] = {};
  SystemInf* record = nullptr;  // the record being edited (the live one)
  bool settingsOnly = false;

  // The groups' values from a record.
  void Load(const SystemInf& from, u32 groups);
  // Every group from the record and the live key assignment; the record's
  // volumes become the opening volumes.
  void Open(SystemInf* edited, bool onlySettings);
  // The groups from the defaults (the key group: the default bindings); the
  // opening volumes stay.
  bool Reset(u32 groups);
  // The working values into the record and the working keys into liveKeys;
  // false (traced) when the keys cannot be copied, and the values after the
  // keys are then not written.
  bool Write(SystemInf* to, KeyAssignInfo* liveKeys);
  // Cancel: the opening volumes back into the record.
  void RestoreOpeningVolumes();
};

// The confirmation bits the confirmations page edits and OK writes.
bool IsSettingConfirmBit(u32 n);
