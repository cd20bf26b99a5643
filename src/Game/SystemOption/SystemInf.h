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
};

// The live settings record, held by the engine context.
struct SystemInfState {
  bool multiUser = false;
  bool windowMode = true;
  i32 windowX = 0;
  i32 windowY = 0;
  u8 frameRateChoice = 1;
  bool pauseInactive = false;
  bool skipUnread = false;
  u32 confirmBits = 0x7FFF & ~((1u << 9) | (1u << 10));
  bool gdiDraw = false;
  bool flipDraw = false;
  bool aspectFix = false;
  bool denySuspend = false;
  u8 directInput = 1;
  u32 cursorWord = (1u << 24) | 5000;
  i32 menuDepth = 0;
  u8 faceShowFlags = 7;
};
