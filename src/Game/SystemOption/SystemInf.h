// The live system settings record. Only the accessors that the running parts
// need exist so far; the settings file itself comes with the settings work.
#pragma once
#include "LibApp/Types.h"

class SystemInf {
 public:
  // Reading and writing the settings file: Load reports "missing" and Save
  // writes nothing until the settings file format is in place.
  static bool Load();
  static bool Save();
  static void ResetDefaults();

  static bool SetMultiUser(bool on);
  static bool IsMultiUser();

  static bool IsWindowMode();
  static void SetWindowMode(bool windowed);
  static i32 GetWindowX();
  static i32 GetWindowY();
  static void SetWindowPos(i32 x, i32 y);

  // 66, 33, 16 or 1 ms for the frame-rate choice 0..3; 4 or more gives 1.
  static u32 GetFrameTime();
  static void SetFrameRateChoice(u8 choice);

  static bool IsPauseInactive();
  static bool IsSkipUnread();
  static bool IsConfirm(u32 n);

  // Presentation and window behaviour (off by default).
  static bool IsGdiDraw();
  static bool IsFlipDraw();
  static bool IsAspectFix();
  static bool IsDenySuspend();
  static void SetPresentFlags(bool gdiDraw, bool flipDraw, bool aspectFix);
  static void SetDenySuspend(bool on);
  // Game pads are used (read at start-up only; default on).
  static bool IsDirectInput();
  static void SetDirectInput(u8 on);
  // Cursor word: bit 24 auto-hide, low 24 bits the delay (default on, 5000 ms).
  static bool IsCursorAutoHide();
  // With a zero argument the delay is 0xFFFFFFFF (never) while auto-hide is off.
  static u32 GetCursorHideDelay(u32 any);
  static void SetCursorWord(u32 word);
  // Open popup menus (the window procedure leaves the cursor alone meanwhile).
  static i32 GetMenuDepth();
  static void ChangeMenuDepth(bool up);

  // Bit k: faces are shown while the save-point kind of the scene is k.
  static u8 GetFaceShowFlags();
  static void SetFaceShowFlags(u8 flags);

  // Sound switches: bit 0 music, 1 effects, 2 voices, 3 system sounds, 4 lower
  // the music while a voice plays (all on by default).
  static bool IsSoundOn(u32 bit);
  static void SetSoundOn(u32 bit, bool on);
  // Volumes 0 music, 1 effects, 2 voices, 3 system sounds, 4 music under a
  // voice; the index is taken modulo 5, values clamped to 0..255.
  static i32 GetVolume(u32 index);
  static void SetVolume(u32 index, i32 value);
  static bool IsCharaVoiceOn(u32 category);
  static void SetCharaVoiceOn(u32 category, bool on);
  // 0 for category 7 and above.
  static i32 GetCharaVoiceVolume(u32 category);
  static bool SetCharaVoiceVolume(u32 category, i32 value);
  // 500..5000 ms.
  static u32 GetVoiceFadeTime();
  static void SetVoiceFadeTime(u32 ms);
};
